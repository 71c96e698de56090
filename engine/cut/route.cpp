// The word graph of a block and its best route.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <type_traits>

#include "engine/cut/block_matches.hpp"
#include "engine/cut/block_words.hpp"
#include "engine/cut/cut_scratch.hpp"
#include "engine/cut/route_choice.hpp"
#include "engine/support/fatal.hpp"
#include "engine/morvik.hpp"
#include "engine/support/portable_math.hpp"
#include "engine/support/prefetch.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {

using route_detail::RouteChoice;

void Morvik::dag(std::string_view block, StaticSparseDAG& graph) const {
    const std::size_t n = block.size();
    std::vector<std::pair<std::size_t, std::int32_t>> extra;
    const BlockMatches matches = index_.matches(block, extra);
    const double* log_freqs = index_.log_freqs().data();
    // The characters are looked up in the trie's id map once each, a
    // window at a time, rather than once per walk that passes them; a walk
    // longer than the window's look-ahead decodes the rest from the text.
    constexpr std::size_t kWindow = 512, kLookahead = 32;
    constexpr std::size_t kGroup = BlockMatches::kGroupSize;
    BlockMatches::Group group;
    BlockMatches::CharSlot slots[kWindow + kLookahead];
    std::size_t ends[kWindow + kLookahead];
    std::size_t start = 0;
    while (start < n) {
        std::size_t count = 0, at = start;
        while (count < kWindow + kLookahead && at < n) {
            std::size_t len;
            slots[count] = matches.slot_at(at, len);
            at += len;
            ends[count++] = at;
        }
        const std::size_t walks = at == n ? count : kWindow;
        for (std::size_t k = 0; k < walks; ++k) {
            const std::size_t g = k % kGroup;
            if (g == 0) matches.walk_group(slots + k, ends + k, count - k, std::min(kGroup, walks - k), group);
            const std::size_t i = k == 0 ? start : ends[k - 1];
            graph.begin_position(i);
            matches.words_at(group, g, ends + k, i,
                             [&](std::int32_t record, std::size_t end, std::size_t) {
                                 graph.add_edge(end, record);
                                 // calc() reads this soon; fetch it while the walks go on.
                                 prefetch_for_read(log_freqs + record);
                             });
            graph.end_position();
        }
        start = ends[walks - 1];
    }
}

namespace {

// `count` elements to be written before they are read, none of them kept.
template <class T>
T* fresh(FlatArray<T>& array, std::size_t count) {
    array.clear();
    array.make_room(count);
    return array.extend(count);
}

}  // namespace

void Morvik::decode_chars(std::string_view block, CutScratch& scratch) const {
    const std::size_t n = block.size();
    std::vector<std::pair<std::size_t, std::int32_t>> extra;
    const BlockMatches matches = index_.matches(block, extra);
    // No more characters than bytes; the arrays are cut to the count after.
    BlockMatches::CharSlot* slots = fresh(scratch.char_slots, n);
    std::size_t* ends = fresh(scratch.char_ends, n);
    std::size_t chars = 0;
    for (std::size_t at = 0; at < n; ++chars) {
        std::size_t len;
        slots[chars] = matches.slot_at(at, len);
        at += len;
        ends[chars] = at;
    }
    scratch.char_slots.shrink_to(chars);
    scratch.char_ends.shrink_to(chars);
}

template <bool KeepRecords>
void Morvik::route_lengths_impl(std::string_view block, CutScratch& scratch) const {
    std::vector<std::pair<std::size_t, std::int32_t>> extra;
    const BlockMatches matches = index_.matches(block, extra);
    const std::size_t chars = scratch.char_slots.size();
    // The best score from each character to the block's end, by character,
    // the block's end scored 0.
    double* const near = fresh(scratch.near_scores, chars + 1);
    near[chars] = 0.0;
    std::uint32_t* const lengths = fresh(scratch.word_lengths, chars);
    [[maybe_unused]] std::int32_t* const records = KeepRecords ? fresh(scratch.word_records, chars) : nullptr;
    const BlockMatches::CharSlot* const char_slots = scratch.char_slots.data();
    const std::size_t* const char_ends = scratch.char_ends.data();

    const double logtotal = log_total_;
    const double* log_freqs = index_.log_freqs().data();
    constexpr std::size_t kGroup = BlockMatches::kGroupSize;
    // The choice of each position of a group, right to left; a loop of its
    // own for a trie without an overlay, which makes no call.
    auto choose = [&](auto overlay, std::size_t group_start, std::size_t in_group, const BlockMatches::Group& group) {
        for (std::size_t g = in_group; g-- > 0;) {
            const std::size_t k = group_start + g;
            const std::size_t i = k == 0 ? 0 : char_ends[k - 1];
            RouteChoice<KeepRecords> choice(logtotal);
            auto offer = [&](std::int32_t record, std::size_t end, std::size_t word_chars) {
                // Ends the group's rounds did not reach (long words, words
                // added over a compiled file) are counted here.
                if (word_chars == BlockMatches::kUncounted) {
                    word_chars = utf8::count_chars(block.substr(i, end - i));
                }
                choice.offer(log_freqs[record], end, near[k + word_chars], record);
            };
            if constexpr (decltype(overlay)::value) {
                matches.words_at(group, g, char_ends + k, i, offer);
            } else {
                matches.trie_words_at(group, g, char_ends + k, offer);
            }
            const RouteEntry best = choice.best(char_ends[k], near[k + 1]);
            near[k] = best.score;
            lengths[k] = static_cast<std::uint32_t>(best.end - i);
            if constexpr (KeepRecords) records[k] = choice.record();
        }
    };
    const bool overlay = matches.has_overlay();
    BlockMatches::Group group;
    for (std::size_t group_start = (chars - 1) / kGroup * kGroup;; group_start -= kGroup) {
        const std::size_t in_group = std::min(kGroup, chars - group_start);
        // The logarithms of the group's words are read below, each a likely
        // cache miss: each is asked for as soon as the walks find its word.
        matches.walk_group(char_slots + group_start, char_ends + group_start, chars - group_start, in_group, group,
                           [log_freqs](std::uint32_t record) { prefetch_for_read(log_freqs + record); });
        if (overlay) {
            choose(std::true_type{}, group_start, in_group, group);
        } else {
            choose(std::false_type{}, group_start, in_group, group);
        }
        if (group_start == 0) break;
    }
}

void Morvik::route_lengths(std::string_view block, CutScratch& scratch) const {
    decode_chars(block, scratch);
    route_lengths_impl<false>(block, scratch);
}

BlockWords Morvik::route_keeping_records(std::string_view block, CutScratch& scratch) const {
    decode_chars(block, scratch);
    return route_of_decoded_keeping_records(block, scratch);
}

void Morvik::route_of_decoded(std::string_view block, CutScratch& scratch) const {
    route_lengths_impl<false>(block, scratch);
}

BlockWords Morvik::route_of_decoded_keeping_records(std::string_view block, CutScratch& scratch) const {
    route_lengths_impl<true>(block, scratch);
    return BlockWords{block,
                      scratch.char_ends.size(),
                      scratch.char_ends.data(),
                      scratch.word_lengths.data(),
                      scratch.word_records.data()};
}

void Morvik::not_a_graph_of(std::string_view block) {
    (void)block;
    fatal_check_failed("the word graph has one run per character of the block");
}

}  // namespace morvik
