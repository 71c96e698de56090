// The dictionary words that start at each character of one block, found by
// the trie's group walks and merged with the words of an overlay trie, each
// position's words in increasing order of their ends. The word graph and the
// route without a graph both take their edges from here.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/trie/double_array_trie.hpp"

namespace morvik {

class BlockMatches {
public:
    using CharSlot = DoubleArrayTrie::CharSlot;
    using Walker = DoubleArrayTrie::Walker;
    // The walks go a group of neighbouring characters at a time (see
    // Walker::walk_group).
    static constexpr std::size_t kGroupSize = Walker::kGroupSize;
    // What a group walk found, kept by the caller: a local of its own keeps
    // the walk's state apart from what the consumer stores. The words that
    // the walks stopped at the round limit or at the end of the characters
    // given go on to are gathered when the group is walked, so that
    // reporting a position's words takes no call: rest[rest_begin[g],
    // rest_end[g]) as (end, record), for the walks g with a rest node.
    struct Group {
        Walker::GroupMatches walks;
        std::vector<std::pair<std::size_t, std::int32_t>> rest;
        std::size_t rest_begin[kGroupSize];
        std::size_t rest_end[kGroupSize];
    };
    // The character count handed with an end that no walk counted.
    static constexpr std::size_t kUncounted = 0;

    // Values of `trie` of `bound` or more name no record and are skipped;
    // `overlay`, if any, holds further words, none of them in `trie`.
    // `extra` is work room for the overlay's words.
    BlockMatches(const DoubleArrayTrie& trie, std::uint32_t bound, const DoubleArrayTrie* overlay,
                 std::string_view block, std::vector<std::pair<std::size_t, std::int32_t>>& extra)
        : walker_(trie),
          bytes_(reinterpret_cast<const unsigned char*>(block.data())),
          n_(block.size()),
          bound_(bound),
          overlay_(overlay),
          extra_(extra) {
        extra_.clear();
    }

    // The trie entry of the character at byte `at`, and its length in bytes.
    CharSlot slot_at(std::size_t at, std::size_t& len) const {
        return walker_.slot(trie_chars::next(bytes_ + at, n_ - at, len));
    }

    // The trie entry of the character `cp` (a scalar value, or a lone
    // byte as trie_chars numbers it).
    CharSlot slot_of(std::uint32_t cp) const { return walker_.slot(cp); }
    // The trie's walk, for a caller's own copy: a local one that no store
    // can reach stays in registers.
    const Walker& walker() const { return walker_; }

    // Walks the words of characters 0 .. size - 1 of slots[0, count) into
    // `group`, which words_at then reports; ends[0, count) are the byte
    // offsets past those characters.
    void walk_group(const CharSlot* slots, const std::size_t* ends, std::size_t count, std::size_t size,
                    Group& group) const {
        walker_.walk_group(slots, count, size, count != 0 && ends[count - 1] >= n_, group.walks,
                           [bound = bound_](std::int32_t value) { return static_cast<std::uint32_t>(value) < bound; });
        if (group.walks.rest_count != 0) gather_rest(slots, ends, count, group);
    }

    // walk_group, calling fetch(record) for each record as the walks find
    // it: for fetching what the consumer reads of them ahead. `fetch` is
    // copied.
    template <class F>
    void walk_group(const CharSlot* slots, const std::size_t* ends, std::size_t count, std::size_t size,
                    Group& group, F fetch) const {
        walker_.walk_group(slots, count, size, count != 0 && ends[count - 1] >= n_, group.walks,
                           [bound = bound_, fetch](std::int32_t value) {
            const auto record = static_cast<std::uint32_t>(value);
            if (record >= bound) return false;
            fetch(record);
            return true;
        });
        if (group.walks.rest_count != 0) gather_rest(slots, ends, count, group);
    }

    bool has_overlay() const { return overlay_ != nullptr; }

    // words_at without an overlay: no merge, and no call.
    template <class Edge>
    void trie_words_at(const Group& group, std::size_t g, const std::size_t* ends, Edge&& edge) const {
        // The walk kept only values below the bound.
        for (unsigned depths = group.walks.depths[g]; depths != 0; depths &= depths - 1) {
            const auto last = static_cast<std::size_t>(std::countr_zero(depths));
            edge(group.walks.values[g][last], ends[last], last + 1);
        }
        if (group.walks.rest_node[g] != 0) {
            for (std::size_t r = group.rest_begin[g]; r < group.rest_end[g]; ++r) {
                edge(group.rest[r].second, group.rest[r].first, kUncounted);
            }
        }
    }

    // edge(record, end, chars) for every word that starts at the g-th
    // character of the group walked, in increasing order of `end`, its
    // exclusive end in bytes; `chars` is its length in characters, or
    // kUncounted. ends[0, n) are the byte offsets past the characters from
    // that one on, as far as the walk was given them; `at` is its byte
    // offset.
    template <class Edge>
    void words_at(const Group& group, std::size_t g, const std::size_t* ends, std::size_t at, Edge&& edge) const {
        if (overlay_ == nullptr) {
            trie_words_at(group, g, ends, edge);
            return;
        }
        // Words of the overlay are merged in with the trie's by their ends;
        // no word is in both, so no end repeats.
        std::size_t next_extra = 0;
        {
            extra_.clear();
            overlay_->prefix_matches(std::string_view(reinterpret_cast<const char*>(bytes_) + at, n_ - at),
                                     [&](std::int32_t record, std::size_t len) { extra_.emplace_back(at + len, record); });
        }
        auto add = [&](std::int32_t record, std::size_t end, std::size_t chars) {
            if (static_cast<std::uint32_t>(record) >= bound_) return;
            while (next_extra < extra_.size() && extra_[next_extra].first < end) {
                edge(extra_[next_extra].second, extra_[next_extra].first, kUncounted);
                ++next_extra;
            }
            edge(record, end, chars);
        };
        trie_words_at(group, g, ends, add);
        for (; next_extra < extra_.size(); ++next_extra) {
            edge(extra_[next_extra].second, extra_[next_extra].first, kUncounted);
        }
    }

private:
    // The rest words of the group's walks that have a rest node.
    [[gnu::noinline]] void gather_rest(const CharSlot* slots, const std::size_t* ends, std::size_t count,
                                       Group& group) const {
        group.rest.clear();
        for (std::size_t w = 0; w < group.walks.rest_count; ++w) {
            const std::size_t g = group.walks.rest_walks[w];
            const std::uint32_t s = group.walks.rest_node[g];
            group.rest_begin[g] = group.rest.size();
            walker_.continue_from(s, slots + g, ends + g, count - g, group.walks.rest_depth[g], bytes_, n_,
                                  [&](std::int32_t record, std::size_t end) {
                                      if (static_cast<std::uint32_t>(record) < bound_) group.rest.emplace_back(end, record);
                                  });
            group.rest_end[g] = group.rest.size();
        }
    }

    Walker walker_;
    const unsigned char* bytes_;
    std::size_t n_;
    std::uint32_t bound_;
    const DoubleArrayTrie* overlay_;
    std::vector<std::pair<std::size_t, std::int32_t>>& extra_;
};

}  // namespace morvik
