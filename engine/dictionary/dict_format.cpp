// Parsing dictionary lines into entries, the reader of a whole dictionary
// text, and the staging pass that checks a text before it is loaded.
#include "engine/dictionary/dict_format.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "engine/text/utf8.hpp"

namespace morvik {
namespace {

// What a byte can start, for the field scan, from the lead bytes of the
// White_Space table: one of the ASCII separators, or a character whose first
// byte is C2 (U+0085, U+00A0), E1 (U+1680), E2 (U+2000 to U+205F) or E3
// (U+3000). No other byte, and no continuation byte, starts one, so words
// are scanned a byte at a time without decoding.
enum ByteClass : unsigned char { kWordByte, kAsciiSpace, kMaybeSpace };

constexpr std::array<unsigned char, 256> kByteClasses = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0; b < 256; ++b) {
        if (utf8::kWhiteSpaceLeadBytes[b]) t[b] = b < 0x80 ? kAsciiSpace : kMaybeSpace;
    }
    return t;
}();

// Byte length of the white-space character at pos, or 0.
inline std::size_t white_space_at(std::string_view s, std::size_t pos) {
    switch (kByteClasses[static_cast<unsigned char>(s[pos])]) {
        case kWordByte: return 0;
        case kAsciiSpace: return 1;
        default: {
            std::size_t len;
            return utf8::is_white_space(utf8::decode(s, pos, len)) ? len : 0;
        }
    }
}

// Next field at or after pos in a line of valid UTF-8; false when none is
// left.
bool next_field(std::string_view s, std::size_t& pos, std::string_view& field) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = pos;
    for (;;) {
        if (i >= n) {
            pos = i;
            return false;
        }
        const std::size_t w = white_space_at(s, i);
        if (w == 0) break;
        i += w;
    }
    const std::size_t start = i;
    // The field's first character is no white space; any byte after it that
    // starts none (continuation bytes included) belongs to the field.
    ++i;
    while (i < n && (kByteClasses[bytes[i]] == kWordByte || white_space_at(s, i) == 0)) ++i;
    field = s.substr(start, i - start);
    pos = i;
    return true;
}

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

bool parse_frequency(std::string_view field, std::uint64_t& value, std::string& error) {
    if (!field.empty() && field[0] == '+') field.remove_prefix(1);
    if (field.empty()) {
        error = "cannot parse integer from empty string";
        return false;
    }
    // Characters are checked in order, so the first fault decides the message.
    std::uint64_t v = 0;
    for (char ch : field) {
        if (ch < '0' || ch > '9') {
            error = "invalid digit found in string";
            return false;
        }
        const auto d = static_cast<std::uint64_t>(ch - '0');
        if (v > (~std::uint64_t{0} - d) / 10) {
            error = "number too large to fit in target type";
            return false;
        }
        v = v * 10 + d;
    }
    value = v;
    return true;
}

LineParse parse_dict_line(std::string_view line, DictEntry& entry, std::string& error) {
    std::size_t pos = 0;
    std::string_view word, freq, tag;
    if (!next_field(line, pos, word)) return LineParse::Blank;
    entry.word = word;
    entry.freq = 0;
    entry.tag = {};
    if (!next_field(line, pos, freq)) return LineParse::Entry;
    if (!parse_frequency(freq, entry.freq, error)) return LineParse::BadFrequency;
    if (next_field(line, pos, tag)) entry.tag = tag;
    return LineParse::Entry;
}

namespace {

// In byte-wide sums of at most 255 bytes each, which the compiler keeps in
// vector lanes: std::count's word-wide sum costs several times as much,
// and every run of a dictionary is counted.
std::uint64_t count_line_feeds(std::string_view text) {
    std::uint64_t total = 0;
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t end = i + std::min<std::size_t>(255, text.size() - i);
        unsigned char part = 0;
        for (; i < end; ++i) part = static_cast<unsigned char>(part + (text[i] == '\n'));
        total += part;
    }
    return total;
}

}  // namespace

bool DictReader::next_run(Next& result) {
    if (copy_pending_) {
        copy_pending_ = false;
        lines_ = std::string_view(copy_.data(), copy_length_);
        pos_ = 0;
        quick_end_ = 0;
        in_copy_ = true;
        return true;
    }
    lines_before_run_ += count_line_feeds(run_);
    run_ = {};
    std::string_view run;
    switch (source_.next_lines(run, io_)) {
        case LineSource::Read::End: result = Next::End; return false;
        case LineSource::Read::Failed:
            // Runs hold whole lines: the source failed on the next one.
            failed_line_ = lines_before_run_ + 1;
            result = Next::Failed;
            return false;
        case LineSource::Read::Line: break;
    }
    run_ = run;
    pos_ = 0;
    quick_end_ = 0;
    in_copy_ = false;
    if (at_start_) {
        at_start_ = false;
        if (run.starts_with(kByteOrderMark)) {
            pos_ = kByteOrderMark.size();
            skipped_ = kByteOrderMark.size();
            mark_skipped_ = true;
        }
    }
    // The lines that end within kReadAhead bytes of the run's end, and a
    // last line without a line feed, are read from the copy, after the
    // others. rfind gives npos (and npos + 1 is 0) when there is no such
    // line feed.
    const bool ended = run.back() == '\n';
    std::size_t split = 0;
    if (run.size() > kReadAhead) split = run.rfind('\n', run.size() - kReadAhead - 1) + 1;
    split = std::max(split, pos_);
    copy_.assign(run.substr(split));
    added_line_feed_ = std::string::npos;
    if (!ended) {
        added_line_feed_ = copy_.size();
        copy_.push_back('\n');
    }
    copy_length_ = copy_.size();
    copy_.append(kReadAhead, '\0');
    copy_pending_ = true;
    lines_ = run.substr(0, split);
    split_ = split;
    return true;
}

std::uint64_t DictReader::line_number(const char* start) const {
    const std::size_t offset = in_copy_ ? split_ + static_cast<std::size_t>(start - copy_.data())
                                        : static_cast<std::size_t>(start - run_.data());
    return lines_before_run_ + count_line_feeds(run_.substr(0, offset)) + 1;
}

DictReader::Next DictReader::general_line(DictEntry& entry, bool& blank) {
    const char* start = lines_.data() + pos_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', lines_.size() - pos_));
    const std::size_t length = static_cast<std::size_t>(lf - start);
    pos_ += length + 1;
    if (length + skipped_ > kMaxDictLineBytes) {
        io_ = IoError::line_too_long(kMaxDictLineBytes);
        failed_line_ = line_number(start);
        return Next::Failed;
    }
    skipped_ = 0;
    line_ = start;
    line_size_ = length + 1;
    const std::string_view line(start, length + 1);
    if (!utf8::validate(line).ok) {
        io_ = IoError::invalid_utf8();
        failed_line_ = line_number(start);
        return Next::Failed;
    }
    switch (parse_dict_line(line, entry, parse_error_)) {
        case LineParse::Entry:
            // An empty tag still points into the line, so that it can be
            // read ahead like any.
            if (entry.tag.empty()) entry.tag = std::string_view(start + length, 0);
            blank = false;
            return Next::Entry;
        case LineParse::Blank: blank = true; return Next::Entry;
        case LineParse::BadFrequency:
            bad_entry_ = true;
            failed_line_ = line_number(start);
            failed_word_ = entry.word;
            return Next::Failed;
    }
    return Next::Failed;
}

void DictReader::fill_window() {
    window_ = pos_;
    const std::size_t left = lines_.size() - pos_;
    if (way_ == byte_masks::Way::Portable) {
        // No masks: quick_line scans each line.
        quick_end_ = left <= kWindowBytes ? lines_.size() : pos_ + kWindowBytes - 64;
        return;
    }
    const std::size_t bytes = std::min(left, kWindowBytes);
    const auto* text = reinterpret_cast<const unsigned char*>(lines_.data() + pos_);
    // The last block reads at most 63 bytes past the lines, within
    // kReadAhead.
    byte_masks::make(way_, text, (bytes + 63) / 64, line_feeds_.data(), spaces_.data(), refused_.data());
    // Every line of a last window is within the masks; otherwise a line
    // that starts 64 bytes or less before their end may not be.
    quick_end_ = left <= kWindowBytes ? lines_.size() : pos_ + kWindowBytes - 64;
}

DictReader::Next DictReader::next_otherwise(DictEntry& entry) {
    // Whether quick_line has had the line at pos_.
    bool tried = true;
    for (;;) {
        if (pos_ == lines_.size()) {
            Next result;
            if (!next_run(result)) return result;
            tried = false;
            continue;
        }
        // The first line after a skipped byte-order mark counts the mark
        // towards its length: the slower paths take it.
        if (pos_ >= quick_end_ && skipped_ == 0) {
            fill_window();
            tried = false;
        }
        if (!tried && pos_ < quick_end_ && quick_line(entry)) return Next::Entry;
        tried = false;
        const auto* line = reinterpret_cast<const unsigned char*>(lines_.data() + pos_);
        const unsigned char* end;
        const line_scan::Scan scan = line_scan::scan_line(line, entry, end);
        const std::size_t length = static_cast<std::size_t>(end - line);
        if (scan == line_scan::Scan::General || length + skipped_ > kMaxDictLineBytes) {
            bool blank = false;
            const Next next = general_line(entry, blank);
            if (next == Next::Entry && blank) continue;
            return next;
        }
        skipped_ = 0;
        line_ = lines_.data() + pos_;
        line_size_ = length + 1;
        pos_ += length + 1;
        if (scan == line_scan::Scan::Entry) return Next::Entry;
    }
}

Error DictReader::error() const {
    if (bad_entry_) return Error::invalid_dict_entry(parse_error_).at_line(failed_line_, failed_word_);
    Error error = Error::io(io_);
    // A failure of the system's (a file that cannot be read) blames no line.
    if (failed_line_ != 0 && !io_.os_code) return std::move(error).at_line(failed_line_);
    return error;
}

std::optional<Error> stage_dict(LineSource& source, std::string& staged) {
    staged.clear();
    staged.reserve(reserve_hint(source));
    DictReader reader(source);
    DictEntry entry;
    for (;;) {
        switch (reader.next(entry)) {
            case DictReader::Next::End: return std::nullopt;
            case DictReader::Next::Failed: return reader.error();
            case DictReader::Next::Entry: break;
        }
        // The staged text keeps the mark that was skipped, so that reading
        // it again skips that one and leaves a second one to the word.
        if (staged.empty() && reader.mark_skipped()) staged = kByteOrderMark;
        staged += reader.line();
        // The last line may lack its line feed; the next one must not run on.
        if (staged.back() != '\n') staged += '\n';
    }
}

}  // namespace morvik
