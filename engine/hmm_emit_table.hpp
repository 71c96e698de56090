// The emission tables of the HMM as constant data: one row of four
// log-probabilities (B, E, M, S) per character, sorted by code point.
// engine/hmm_emit_table.cpp is generated from data/hmm_emission.tsv.
#pragma once

#include <cstddef>
#include <cstdint>

namespace morvik::hmm {

// Stands for an impossible event; the emission of a character a state's
// table lacks.
inline constexpr double MIN_PROB = -3.14e100;

struct EmitRow {
    double p[4];  // indexed by state: B, E, M, S
};

extern const std::uint32_t EMIT_KEYS[];
extern const EmitRow EMIT_ROWS[];
extern const std::size_t EMIT_COUNT;

}  // namespace morvik::hmm
