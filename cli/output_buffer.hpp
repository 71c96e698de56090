// Buffered writing of raw bytes to a stream. Words may hold zero bytes, so
// everything goes through fwrite; the buffer is handed over in large blocks
// rather than per word. A buffer without a stream only collects text, for
// lines formatted away from the thread that writes them.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "cli_error.hpp"
#include "morvik.h"

namespace morvik_cli {

// A write to standard output failed. main reports it once, or, for a reader
// that went away (a broken pipe), ends quietly as a filter does.
class WriteError : public CliError {
public:
    explicit WriteError(int error_number);

    bool broken_pipe() const noexcept;

private:
    int error_number_;
};

class OutputBuffer {
public:
    // line_flush: hand each line over as soon as it ends (for a terminal, or
    // with --line-buffered).
    OutputBuffer(std::FILE* stream, bool line_flush);
    // Collects text in memory; see text().
    OutputBuffer();
    ~OutputBuffer();

    OutputBuffer(const OutputBuffer&) = delete;
    OutputBuffer& operator=(const OutputBuffer&) = delete;

    // Throw WriteError when the stream refuses the bytes; nothing is written
    // after the first failure.
    void write(std::string_view bytes);
    void write(const CMorvikStr& str);
    void end_line();
    // Whole lines, each with its line end, flushed like end_line() does.
    void write_lines(std::string_view lines);

    // Writes what is pending and flushes the stream; throws WriteError.
    void finish();

    // What a buffer without a stream has collected.
    std::string& text() { return pending_; }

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
