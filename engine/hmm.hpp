// The HMM segmenter: labels each character of a Han run as the first (B),
// last (E) or an inner (M) character of a longer word, or a word of its own
// (S), by Viterbi decoding of a four-state model built into the library.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "engine/hmm_emit_table.hpp"
#include "engine/cut/word_sink.hpp"

namespace morvik::hmm {

enum State : std::uint8_t { B = 0, E = 1, M = 2, S = 3 };

// The start and transition values are natural log-probabilities of the
// states B, E, M, S, fixed with the model (the emission tables are the part
// derived from data/): the label frequencies of a segmented corpus, each
// row a distribution (start: B 0.77, S 0.23; after B: E 0.6, M 0.4; after
// E: B 0.55, S 0.45; after M: E 0.72, M 0.28; after S: B 0.49, S 0.51).
// MIN_PROB marks what no labelling of words allows: a text
// cannot begin inside a word (E, M); after B or M the word goes on (M) or
// ends (E); after E or S a new one begins (B or S). PREV_STATUS lists only
// the allowed predecessors, so the decoder never adds a MIN_PROB
// transition.
inline constexpr double INITIAL_PROBS[4] = {-0.26268660809250016, MIN_PROB, MIN_PROB,
                                            -1.4652633398537678};

// Indexed [previous][current].
inline constexpr double TRANS_PROBS[4][4] = {
    {MIN_PROB, -0.51082562376599, -0.916290731874155, MIN_PROB},
    {-0.5897149736854513, MIN_PROB, MIN_PROB, -0.8085250474669937},
    {MIN_PROB, -0.33344856811948514, -1.2603623820268226, MIN_PROB},
    {-0.7211965654669841, MIN_PROB, MIN_PROB, -0.6658631448798212},
};

// The two states that may precede each state.
inline constexpr std::uint8_t PREV_STATUS[4][2] = {{E, S}, {B, M}, {M, B}, {S, E}};

// Emission log-probabilities of one character for B, E, M, S; MIN_PROB where
// a state's table lacks it.
const EmitRow& emit_row(char32_t cp);

// Work memory lent to the decoder: the choices of predecessor of a run
// longer than the decoder keeps on its stack, one byte per character. Its
// contents on entry do not matter; a call that uses it leaves it empty,
// its room kept.
struct Buffers {
    std::vector<std::uint8_t> prev_states;
};

// Segments `sentence`, appending words (views into it) to `words`.
void cut(std::string_view sentence, std::vector<std::string_view>& words);
void cut_with_allocated_memory(std::string_view sentence, std::vector<std::string_view>& words,
                               Buffers& buffers);
void cut_with_allocated_memory(std::string_view sentence, WordSink& words, Buffers& buffers);

}  // namespace morvik::hmm
