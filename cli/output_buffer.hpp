// Buffered writing of raw bytes to a stream. Words may hold zero bytes, so
// everything goes through fwrite; the buffer is handed over in large blocks
// rather than per word.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "morvik.h"

namespace morvik_cli {

class OutputBuffer {
public:
    // line_flush: hand each line over as soon as it ends (for a terminal).
    OutputBuffer(std::FILE* stream, bool line_flush);
    ~OutputBuffer();

    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    void write(std::string_view bytes);
    void write(const CMorvikStr& str);
    void end_line();

    // Writes what is pending and flushes the stream; false if any write
    // failed.
    bool finish();

private:
    void drain();

    std::FILE* stream_;
    bool line_flush_;
    bool failed_ = false;
    std::string pending_;
};

// The words of a list separated by separator, without a line end.
void write_words(OutputBuffer& out, const CMorvikWords* words, std::string_view separator);

// A number in decimal digits.
void write_decimal(OutputBuffer& out, std::uint64_t value);

// Whether the stream is an interactive terminal.
bool is_terminal(std::FILE* stream);

}  // namespace morvik_cli
