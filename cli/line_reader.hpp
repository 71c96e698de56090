// Reads a stream line by line: lines end at "\n" (a "\r" before it is
// dropped too), may be of any length and may hold any bytes, zero included.
// A last line without "\n" still counts.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace morvik_cli {

class LineReader {
public:
    // Reads the stream's file descriptor directly; do not mix with stdio
    // reads of the same stream. `name` is what a read failure is said of.
    explicit LineReader(std::FILE* stream, std::string name = "standard input")
        : stream_(stream), name_(std::move(name)) {}

    // The next line, valid until the next call; false at the end of the
    // stream. Throws CliError when reading fails.
    bool next(std::string_view& line);

    // Whether next() can answer without reading the stream, so without
    // waiting for a writer that has paused.
    bool has_buffered_line() const;

    // Whether the stream has ended (lines may still be buffered).
    bool at_end() const { return at_end_; }

private:
    bool fill();

    std::FILE* stream_;
    std::string name_;
    std::string buffer_;
    std::size_t line_start_ = 0;
    std::size_t scanned_ = 0;  // bytes after line_start_ known to hold no "\n"
    bool at_end_ = false;
};

}  // namespace morvik_cli
