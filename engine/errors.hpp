// Failures of dictionary loading.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace morvik {

// A failure of a text source, in the shape an operating system reports it.
struct IoError {
    std::string kind;            // e.g. "NotFound", "InvalidData", "IsADirectory"
    std::optional<int> os_code;  // the OS error number, when the failure came from the OS
    std::string message;         // human-readable text

    static IoError from_errno(int code);
    static IoError invalid_utf8();
    // A dictionary line of more than `limit` bytes.
    static IoError line_too_long(std::size_t limit);
    // Any other content that is not what a dictionary file must hold.
    static IoError invalid_data(std::string message);

    std::string display() const;  // "message (os error N)" or the message
    std::string debug() const;     // Os { code: N, kind: K, message: "…" } or Custom { kind: K, error: "…" }
};

class Error {
public:
    enum class Kind { Io, InvalidDictEntry };

    static Error io(IoError e) { return Error(Kind::Io, std::move(e), {}); }
    static Error invalid_dict_entry(std::string message) {
        return Error(Kind::InvalidDictEntry, {}, std::move(message));
    }

    Kind kind() const { return kind_; }
    // The source failure of an Io error; the parse failure of an entry.
    const IoError& io_error() const { return io_; }
    const std::string& entry_message() const { return message_; }

    // Where in a dictionary text loading stopped, beside the report (which
    // never shows it): the line, counted from 1 by line feeds, and the word
    // of an entry that was refused. Absent where no line is to blame (a
    // file that cannot be read, a compiled dictionary).
    const std::optional<std::uint64_t>& line() const { return line_; }
    const std::optional<std::string>& word() const { return word_; }
    Error at_line(std::uint64_t line, std::optional<std::string> word = std::nullopt) && {
        line_ = line;
        word_ = std::move(word);
        return std::move(*this);
    }

    // Display text: the source failure, or "invalid dictionary entry: " + message.
    std::string display() const;
    // Debug text: Io(…) or InvalidDictEntry("…").
    std::string debug() const;

private:
    Error(Kind k, IoError io, std::string message)
        : kind_(k), io_(std::move(io)), message_(std::move(message)) {}

    Kind kind_;
    IoError io_;
    std::string message_;
    std::optional<std::uint64_t> line_;
    std::optional<std::string> word_;
};

// Quotes and escapes a string the way debug texts show strings.
std::string debug_quote(const std::string& s);

}  // namespace morvik
