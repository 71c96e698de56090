// The text and segmenter every cut benchmark shares: the PKU test sentences
// when they are at hand, otherwise a generated mix of dictionary words,
// punctuation, ASCII and digits; split into lines as a client cutting a
// document line by line would.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "morvik.h"

namespace morvik_bench {

struct CutInput {
    std::unique_ptr<Morvik, void (*)(Morvik*)> segmenter{nullptr, morvik_free};
    std::string text;
    std::vector<std::string_view> lines;
    std::string origin;   // shown as the benchmark's label
    std::string problem;  // why the benchmarks cannot run, if they cannot
};

// Loaded on first use (MORVIK_DICT and MORVIK_BENCH_TEXT override the
// defaults).
const CutInput& cut_input();

// The lines of `text`, without their line ends.
std::vector<std::string_view> split_lines(std::string_view text);

// Reads a whole file; false when it cannot be read.
bool read_file(const std::string& path, std::string& contents);

}  // namespace morvik_bench
