// The loop of the commands that answer each input line with one output line
// (cut, tokenize, tag, suggest): where the lines come from, how the answers
// are flushed, and --jobs, which formats them on several threads.
#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "input_lines.hpp"
#include "option_parser.hpp"
#include "output_buffer.hpp"

namespace morvik_cli {

// Formats the answer to one line, without its line end. It may run on
// several threads at once, so it only reads what it shares.
using LineFormatter = std::function<void(std::string_view line, OutputBuffer& out)>;

struct LineOutputSettings {
    bool line_flush;  // a terminal, or --line-buffered
    unsigned jobs;    // threads that format lines
};

OptionDef line_buffered_option();
OptionDef jobs_option();

// Reads --line-buffered and --jobs; throws UsageError for a bad --jobs, so
// call it before loading anything.
LineOutputSettings line_output_settings(const ParsedOptions& options);

// Answers every input line in input order. Returns the exit status; throws
// CliError (a WriteError when output fails, after which nothing more is
// read).
int write_each_line(InputLines& input, const LineOutputSettings& settings, const LineFormatter& format);

}  // namespace morvik_cli
