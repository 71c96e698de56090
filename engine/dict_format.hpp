// Parsing of a dictionary text: one entry "word [freq [tag]]" per line,
// fields separated by runs of Unicode white space.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dict_line_scan.hpp"
#include "engine/errors.hpp"
#include "engine/line_source.hpp"

namespace morvik {

// Bytes readable after the word and the tag of an entry that DictReader
// gives, beyond their ends.
inline constexpr std::size_t kReadAhead = 16;

using DictEntry = line_scan::Fields;

enum class LineParse { Entry, Blank, BadFrequency };

// Parses a line of valid UTF-8 (line feed included or not). On
// BadFrequency, `error` holds the parse failure's text.
LineParse parse_dict_line(std::string_view line, DictEntry& entry, std::string& error);

// An unsigned decimal below 2^64 with one optional leading "+".
bool parse_frequency(std::string_view field, std::uint64_t& value, std::string& error);

// The entries of a dictionary text, one at a time, checked the way loading
// checks them: each line valid UTF-8, no longer than kMaxDictLineBytes, and
// its frequency well-formed. Blank lines are passed over, and so is a UTF-8
// byte-order mark at the very start of the text, which editors add and which
// would otherwise become part of the first word. Views stay valid until the
// next call.
//
// The source's lines are read a run at a time; a line of ASCII and of the
// three-byte characters that hold no white space (nearly every line of a
// dictionary) is checked and split in one pass, any other line by the
// general rules (validation, then parse_dict_line). The word and the tag of
// an entry are followed by at least kReadAhead readable bytes.
class DictReader {
public:
    explicit DictReader(LineSource& source) : source_(source) {}

    enum class Next { Entry, End, Failed };
    Next next(DictEntry& entry) {
        // The common line, inline; anything else (another run, a line for
        // the general rules, a failure) out of line.
        if (pos_ < lines_.size()) {
            const auto* line = reinterpret_cast<const unsigned char*>(lines_.data() + pos_);
            const unsigned char* end;
            if (line_scan::scan_line(line, entry, end) == line_scan::Scan::Entry) {
                const auto length = static_cast<std::size_t>(end - line);
                if (length + skipped_ <= kMaxDictLineBytes) {
                    skipped_ = 0;
                    line_ = lines_.data() + pos_;
                    line_size_ = length + 1;
                    pos_ += length + 1;
                    return Next::Entry;
                }
            }
        }
        return next_otherwise(entry);
    }
    // The line of the entry last returned (byte-order mark left out).
    std::string_view line() const {
        // Compared as offsets: added_line_feed_ is npos when no line feed was
        // added, and a pointer that far past the copy is undefined.
        const bool added = in_copy_ && added_line_feed_ != std::string::npos &&
                           static_cast<std::size_t>(line_ + line_size_ - 1 - copy_.data()) == added_line_feed_;
        return {line_, line_size_ - (added ? 1 : 0)};
    }
    // The failure, after next() returned Failed.
    Error error() const;

private:
    Next next_otherwise(DictEntry& entry);
    // Takes the next run of lines; false at the end or on a failure, which
    // `result` then tells.
    bool next_run(Next& result);
    // The line at pos_ by the general rules.
    Next general_line(DictEntry& entry, bool& blank);

    LineSource& source_;
    // The lines being read, each ending in a line feed, and where the next
    // one starts. Every byte of them is followed by at least
    // kReadAhead readable bytes, so that the scan may read ahead: the last
    // lines of each run of the source are read from a copy with room after
    // them (where a last line without a line feed also gets one).
    std::string_view lines_;
    std::size_t pos_ = 0;
    std::string copy_;
    std::size_t copy_length_ = 0;
    bool copy_pending_ = false;
    bool in_copy_ = false;
    // Where the line feed added to the text's last line is in copy_, if
    // one was.
    std::size_t added_line_feed_ = std::string::npos;
    // Bytes of the first line that were skipped (a byte-order mark) but
    // count towards its length.
    std::size_t skipped_ = 0;
    const char* line_ = nullptr;
    std::size_t line_size_ = 0;  // its line feed included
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
