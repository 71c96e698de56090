// The lines a command reads: with --text its operands themselves, one line
// each; else the files they name, in order, "-" being standard input; with
// no operand, standard input. Files are read one after another as one
// stream of lines, a file's last line ending with the file.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "line_reader.hpp"
#include "option_parser.hpp"

namespace morvik_cli {

// --text for the commands that answer line by line.
OptionDef text_option();

class InputLines {
public:
    InputLines(std::vector<std::string> operands, bool operands_are_text);
    ~InputLines();

    InputLines(const InputLines&) = delete;
    InputLines& operator=(const InputLines&) = delete;

    // The next line, valid until the next call; false after the last one.
    // Throws CliError: kExitInputFile when a file cannot be opened,
    // kExitFailure when reading fails.
    bool next(std::string_view& line);

    // Whether next() can answer without waiting for a writer that paused.
    bool has_buffered_line() const;

private:
    bool open_next();
    void close();

    std::vector<std::string> operands_;
    bool as_text_;
    std::size_t next_operand_ = 0;
    std::FILE* file_ = nullptr;  // owned unless it is stdin
    std::optional<LineReader> reader_;
};

// The input of a command with --text, file operands and standard input:
// every file is checked first, so that a missing one is reported before
// anything is written. Throws CliError (kExitInputFile) naming the file.
InputLines command_input(const ParsedOptions& options);

// "cannot read input file NAME: CAUSE", exit status kExitInputFile.
[[noreturn]] void throw_unreadable(const std::string& name, const std::string& cause);

}  // namespace morvik_cli
