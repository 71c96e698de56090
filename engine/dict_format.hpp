// Parsing of a dictionary text: one entry "word [freq [tag]]" per line,
// fields separated by runs of Unicode white space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/errors.hpp"
#include "engine/line_source.hpp"

namespace morvik {

struct DictEntry {
    std::string_view word;
    std::uint64_t freq;
    std::string_view tag;
};

enum class LineParse { Entry, Blank, BadFrequency };

// Parses a line of valid UTF-8 (line feed included or not). On
// BadFrequency, `error` holds the parse failure's text.
LineParse parse_dict_line(std::string_view line, DictEntry& entry, std::string& error);

// An unsigned decimal below 2^64 with one optional leading "+".
bool parse_frequency(std::string_view field, std::uint64_t& value, std::string& error);

// The entries of a dictionary text, one at a time, checked the way loading
// checks them: each line valid UTF-8 and its frequency well-formed. Blank
// lines are passed over, and so is a UTF-8 byte-order mark at the very start
// of the text, which editors add and which would otherwise become part of
// the first word. Views stay valid until the next call.
class DictReader {
public:
    explicit DictReader(LineSource& source) : source_(source) {}

    enum class Next { Entry, End, Failed };
    Next next(DictEntry& entry);
    // The line of the entry last returned (byte-order mark left out).
    std::string_view line() const { return line_; }
    // The failure, after next() returned Failed.
    Error error() const;

private:
    LineSource& source_;
    std::string_view line_;
    bool at_start_ = true;
    IoError io_;
    std::string parse_error_;
    bool bad_entry_ = false;
};

// Reads a whole dictionary text into `staged` and checks every line the way
// loading does, without applying anything. On success loading `staged`
// cannot fail; on failure the error is the one loading would report.
std::optional<Error> stage_dict(LineSource& source, std::string& staged);

}  // namespace morvik
