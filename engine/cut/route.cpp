// The word graph of a block and its best route.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "engine/cut/block_matches.hpp"
#include "engine/cut/block_words.hpp"
#include "engine/cut/cut_scratch.hpp"
#include "engine/support/fatal.hpp"
#include "engine/morvik.hpp"
#include "engine/support/portable_math.hpp"
#include "engine/support/prefetch.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {

namespace {

// The best first word at one position, from its words offered in increasing
// order of their ends: the route over the stored graph and the one without
// a graph choose alike. With KeepRecord, the chosen word's record is kept
// too.
template <bool KeepRecord = false>
class RouteChoice {
public:
    explicit RouteChoice(double log_total) : log_total_(log_total) {}

    // A word of ln(frequency) `log_freq` ending at byte `end`, where the
    // best route on scores `rest`.
    void offer(double log_freq, std::size_t end, double rest, std::int32_t record = -1) {
        const double score = (log_freq - log_total_) + rest;
        // The later word wins unless the best so far is strictly greater in
        // (score, end) order; a NaN compares as equal. The words come in
        // increasing order of their ends, so only a greater score keeps the
        // best, and the empty choice (-inf, end 0) is greater than no word.
        // Which word wins depends on the scores, which no predictor guesses
        // well: written as selects, so that they compile to a max and
        // conditional moves, not a branch.
        const bool best_greater = best_.score > score;
        best_.end = best_greater ? best_.end : end;
        best_.score = best_greater ? best_.score : score;
        if constexpr (KeepRecord) record_ = best_greater ? record_ : record;
    }

    // The choice; when no word was offered, the position's character, ending
    // at `char_end` where the best route on scores `rest`, scored as a word
    // of frequency 1.
    RouteEntry best(std::size_t char_end, double rest) const {
        if (best_.end == 0) return RouteEntry{(0.0 - log_total_) + rest, char_end};
        return best_;
    }

    // The record of the word chosen, or -1 when none was offered.
    std::int32_t record() const
        requires KeepRecord
    {
        return record_;
    }

private:
    double log_total_;
    // No word ends at byte 0, which marks the choice empty.
    RouteEntry best_{-std::numeric_limits<double>::infinity(), 0};
    std::int32_t record_ = -1;
};

}  // namespace

void Morvik::dag(std::string_view block, StaticSparseDAG& graph) const {
    const std::size_t n = block.size();
    graph.reserve_positions(n);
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
            if (g == 0) matches.walk_group(slots + k, count - k, std::min(kGroup, walks - k), group);
            const std::size_t i = k == 0 ? start : ends[k - 1];
            graph.begin_position(i);
            matches.words_at(group, g, slots + k, ends + k, count - k, i,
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

// The route search itself: store(k, i, best) receives the best entry of the
// k-th character, which starts at byte offset i, from the last to the first.
template <class Store>
void Morvik::best_route(std::string_view block, const StaticSparseDAG& graph, double tail_score,
                        std::vector<double>& ring, Store&& store) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const std::size_t n = block.size();
    const std::size_t chars = graph.position_count();
    // The scores of the positions within reach of the longest edge, by byte
    // offset modulo a power of two: an edge's end is looked up as the route
    // by byte offset would, with room for the reach only, not the block.
    std::size_t reach = 1;
    while (reach <= graph.longest_edge()) reach <<= 1;
    if (ring.size() < reach) ring.resize(reach);
    const std::size_t mask = reach - 1;
    double* near = ring.data();
    near[n & mask] = tail_score;

    const double logtotal = log_total_;
    const double* log_freqs = index_.log_freqs().data();
    const StaticSparseDAG::Slot* slots = graph.slots();
    // The runs are walked from the last, beside the text from its end.
    std::size_t run_end = graph.slot_count();  // one past the current run's closing slot
    std::size_t next = n;
    std::size_t i = n;
    std::size_t later_gap = 0;  // the distance from this position to the one after it
    for (std::size_t k = chars; k-- > 0;) {
        // Step back to the start of this position's character: over the
        // bytes of the block's last character, then by the distance the
        // later position's run recorded.
        if (k + 1 == chars) {
            do {
                if (i == 0) not_a_graph_of(block);
                --i;
            } while (i > 0 && utf8::is_continuation(bytes[i]));
        } else {
            if (later_gap == 0 || later_gap > i) not_a_graph_of(block);
            i -= later_gap;
        }
        const std::size_t close = run_end - 1;
        later_gap = static_cast<std::uint32_t>(slots[close].record);
        std::size_t first = close;
        while (first > 0 && slots[first - 1].len != 0) --first;

        RouteChoice<> choice(logtotal);
        for (std::size_t s = first; s < close; ++s) {
            const std::uint64_t e = i + slots[s].len;
            choice.offer(log_freqs[slots[s].record], e, near[e & mask]);
        }
        const RouteEntry best = choice.best(next, near[next & mask]);
        store(k, i, best);
        near[i & mask] = best.score;
        run_end = first;
        next = i;
    }
    if (run_end != 0 || i != 0 || (chars > 0 && later_gap != 0)) not_a_graph_of(block);
}

void Morvik::calc_by_char(std::string_view block, const StaticSparseDAG& graph, Route& route,
                          RouteEntry tail, std::vector<double>& ring) const {
    const std::size_t chars = graph.position_count();
    route.resize(chars + 1);
    route[chars] = tail;
    best_route(block, graph, tail.score, ring,
               [&](std::size_t k, std::size_t, const RouteEntry& best) { route[k] = best; });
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
    BlockMatches::Group group;
    for (std::size_t group_start = (chars - 1) / kGroup * kGroup;; group_start -= kGroup) {
        const std::size_t in_group = std::min(kGroup, chars - group_start);
        // The logarithms of the group's words are read below, each a likely
        // cache miss: each is asked for as soon as the walks find its word.
        matches.walk_group(char_slots + group_start, chars - group_start, in_group, group,
                           [&](std::uint32_t record) { prefetch_for_read(log_freqs + record); });
        for (std::size_t g = in_group; g-- > 0;) {
            const std::size_t k = group_start + g;
            const std::size_t i = k == 0 ? 0 : char_ends[k - 1];
            RouteChoice<KeepRecords> choice(logtotal);
            matches.words_at(group, g, char_slots + k, char_ends + k, chars - k, i,
                             [&](std::int32_t record, std::size_t end, std::size_t word_chars) {
                                 // Ends the group's rounds did not reach (long
                                 // words, words added over a compiled file) are
                                 // counted here.
                                 if (word_chars == BlockMatches::kUncounted) {
                                     word_chars = utf8::count_chars(block.substr(i, end - i));
                                 }
                                 choice.offer(log_freqs[record], end, near[k + word_chars], record);
                             });
            const RouteEntry best = choice.best(char_ends[k], near[k + 1]);
            near[k] = best.score;
            lengths[k] = static_cast<std::uint32_t>(best.end - i);
            if constexpr (KeepRecords) records[k] = choice.record();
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

void Morvik::calc(std::string_view block, const StaticSparseDAG& graph, Route& route) const {
    const std::size_t n = block.size();
    if (route.size() < n + 1) route.resize(n + 1, RouteEntry{0.0, 0});
    Route by_char;
    std::vector<double> ring;
    calc_by_char(block, graph, by_char, route[n], ring);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!utf8::is_continuation(static_cast<unsigned char>(block[i]))) route[i] = by_char[k++];
    }
}

void Morvik::not_a_graph_of(std::string_view block) {
    (void)block;
    fatal_check_failed("the word graph has one run per character of the block");
}

}  // namespace morvik
