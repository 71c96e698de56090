// Reading a command's lines from its text operands, its files one after
// another, or standard input.
#include "input_lines.hpp"

#include <cerrno>
#include <utility>

#include "cli_error.hpp"
#include "exit_codes.hpp"
#include "file_cause.hpp"

namespace morvik_cli {

namespace {

// Gives a command its input as one stream of lines, whatever the source. command_input checks the
// named files and builds an InputLines; next() then either hands out the operands themselves or
// reads through reader_, calling open_next() whenever the current file is used up. next_operand_
// is the shared position in both modes and only moves forward, so the input can be read once.
constexpr std::string_view kStandardInput = "-";

}  // namespace

OptionDef text_option() {
    return {"text", 't', "", "the operands are the text, one line each, not files"};
}

void throw_unreadable(const std::string& name, const std::string& cause) {
    throw CliError(kExitInputFile, "cannot read input file " + name + ": " + cause);
}

InputLines::InputLines(std::vector<std::string> operands, bool operands_are_text)
    : operands_(std::move(operands)), as_text_(operands_are_text) {
    // The text flag is dropped as well, or next() would return the "-" added here as a line of
    // text.
    if (operands_.empty()) {
        // Standard input alone.
        as_text_ = false;
        operands_.emplace_back(kStandardInput);
    }
}

InputLines::~InputLines() { close(); }

void InputLines::close() {
    // The reader was built on file_, so it is dropped before that file is closed.
    reader_.reset();
    if (file_ != nullptr && file_ != stdin) std::fclose(file_);
    file_ = nullptr;
}

bool InputLines::open_next() {
    close();
    if (next_operand_ == operands_.size()) return false;
    const std::string& name = operands_[next_operand_++];
    if (name == kStandardInput) {
        file_ = stdin;
        reader_.emplace(stdin);
        return true;
    }
    // Checked again: the file may have gone since the command started.
    if (auto cause = unreadable_cause(name)) throw_unreadable(name, *cause);
    // Cleared so that an older error is not blamed for this failure; EIO stands in when the open
    // sets none.
    errno = 0;
    file_ = open_for_reading(name);
    if (file_ == nullptr) throw_unreadable(name, cause_of(errno != 0 ? errno : EIO));
    reader_.emplace(file_, "input file " + name);
    return true;
}

bool InputLines::next(std::string_view& line) {
    if (as_text_) {
        if (next_operand_ == operands_.size()) return false;
        line = operands_[next_operand_++];
        return true;
    }
    // A loop, because a newly opened file may hold no line: with an empty a.txt before b.txt, the
    // first call passes over a.txt and returns the first line of b.txt.
    for (;;) {
        if (reader_ && reader_->next(line)) return true;
        if (!open_next()) return false;
    }
}

bool InputLines::has_buffered_line() const {
    if (as_text_ || !reader_) return true;
    // The next file may make it wait: the lines so far are answered first.
    if (reader_->at_end() && next_operand_ < operands_.size()) return false;
    return reader_->has_buffered_line();
}

InputLines command_input(const ParsedOptions& options) {
    const bool as_text = options.has("text");
    if (!as_text) {
        for (const std::string& name : options.operands()) {
            if (name == kStandardInput) continue;
            if (auto cause = unreadable_cause(name)) throw_unreadable(name, *cause);
        }
    }
    // Returned as a temporary, which is built directly in the caller's variable; the class cannot
    // be copied, so a named local would not compile here.
    return InputLines(options.operands(), as_text);
}

}  // namespace morvik_cli
