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
    // the walk's state apart from what the consumer stores.
    using Group = Walker::GroupMatches;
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
    // `group`, which words_at then reports.
    void walk_group(const CharSlot* slots, std::size_t count, std::size_t size, Group& group) const {
        walker_.walk_group(slots, count, size, group,
                           [bound = bound_](std::int32_t value) { return static_cast<std::uint32_t>(value) < bound; });
    }

    // walk_group, calling fetch(record) for each record as the walks find
    // it: for fetching what the consumer reads of them ahead. `fetch` is
    // copied.
    template <class F>
    void walk_group(const CharSlot* slots, std::size_t count, std::size_t size, Group& group, F fetch) const {
        walker_.walk_group(slots, count, size, group, [bound = bound_, fetch](std::int32_t value) {
            const auto record = static_cast<std::uint32_t>(value);
            if (record >= bound) return false;
            fetch(record);
            return true;
        });
    }

    // edge(record, end, chars) for every word that starts at the g-th
    // character of the group walked, in increasing order of `end`, its
    // exclusive end in bytes; `chars` is its length in characters, or
    // kUncounted. slots[0, count) and ends[0, count) are the entries of the
    // characters from that one on and the byte offsets past them; `at` is
    // its byte offset.
    template <class Edge>
    void words_at(const Group& group, std::size_t g, const CharSlot* slots, const std::size_t* ends,
                  std::size_t count, std::size_t at, Edge&& edge) const {
        if (overlay_ == nullptr) {
            // The common case, without the merge below.
            // The walk kept only values below the bound.
            for (unsigned depths = group.depths[g]; depths != 0; depths &= depths - 1) {
                const auto last = static_cast<std::size_t>(std::countr_zero(depths));
                edge(group.values[g][last], ends[last], last + 1);
            }
            if (group.rest_node[g] != 0) {
                walker_.continue_from(group.rest_node[g], slots, ends, count, group.rest_depth[g], bytes_, n_,
                                      [&](std::int32_t record, std::size_t end) {
                                          if (static_cast<std::uint32_t>(record) < bound_) edge(record, end, kUncounted);
                                      });
            }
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
        for (unsigned depths = group.depths[g]; depths != 0; depths &= depths - 1) {
            const auto last = static_cast<std::size_t>(std::countr_zero(depths));
            add(group.values[g][last], ends[last], last + 1);
        }
        if (group.rest_node[g] != 0) {
            walker_.continue_from(group.rest_node[g], slots, ends, count, group.rest_depth[g], bytes_, n_,
                                  [&](std::int32_t record, std::size_t end) { add(record, end, kUncounted); });
        }
        for (; next_extra < extra_.size(); ++next_extra) {
            edge(extra_[next_extra].second, extra_[next_extra].first, kUncounted);
        }
    }

private:
    Walker walker_;
    const unsigned char* bytes_;
    std::size_t n_;
    std::uint32_t bound_;
    const DoubleArrayTrie* overlay_;
    std::vector<std::pair<std::size_t, std::int32_t>>& extra_;
};

}  // namespace morvik
