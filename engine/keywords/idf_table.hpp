// Reading the text of an IDF table into the map and its median.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/keywords/idf_dict.hpp"

namespace morvik::keywords {

// What a table text yields: the map, and the median of the scaled values
// of all accepted lines (0 when no line was accepted).
struct IdfTable {
    IdfDict idf_dict;
    std::uint64_t median_idf = 0;
    std::size_t accepted_lines = 0;
};

// Reads a table text, one "word idf" per line. Each line is trimmed and split
// at runs of white space; lines with fewer than two fields, or whose second
// field is not a decimal number, are skipped, and further fields are
// ignored. A word on several lines keeps its last value, but every accepted
// line adds its value to the pool the median is taken from: the value at
// 0-based position n / 2 of the pool sorted in descending order. The map's
// words point into `text`.
IdfTable parse_idf_table(std::string_view text);

}  // namespace morvik::keywords
