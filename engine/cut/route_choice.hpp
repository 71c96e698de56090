// The choice of the best first word at one position, shared by the route
// over the stored graph and the one without a graph.
#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>

#include "engine/morvik.hpp"

namespace morvik::route_detail {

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

}  // namespace morvik::route_detail
