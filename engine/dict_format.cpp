#include "engine/dict_format.hpp"

#include <array>

#include "engine/utf8.hpp"

namespace morvik {
namespace {

// What a byte can start, for the field scan: white space is one of the
// ASCII separators or a character whose first byte is C2 (U+0085, U+00A0),
// E1 (U+1680), E2 (U+2000 to U+205F) or E3 (U+3000). No other byte, and no
// continuation byte, starts one, so words are scanned a byte at a time
// without decoding.
enum ByteClass : unsigned char { kWordByte, kAsciiSpace, kMaybeSpace };

constexpr std::array<unsigned char, 256> kByteClasses = [] {
    std::array<unsigned char, 256> t{};
    for (const int b : {0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x20}) t[b] = kAsciiSpace;
    for (const int b : {0xC2, 0xE1, 0xE2, 0xE3}) t[b] = kMaybeSpace;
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

// One pass over a line that both checks it and splits it into its first
// three fields, for the lines nearly every dictionary consists of: ASCII and
// three-byte characters without range exceptions (lead bytes E1 to EF but
// ED, which covers all of CJK). Returns false at any other byte; the line
// then goes through validation and parse_dict_line, which decide alike.
bool split_common_line(std::string_view line, std::string_view (&fields)[3], std::size_t& count) {
    const auto* p = reinterpret_cast<const unsigned char*>(line.data());
    const std::size_t n = line.size();
    count = 0;
    std::size_t start = 0;
    bool in_field = false;
    auto separator = [&](std::size_t at) {
        if (in_field && count < 3) fields[count++] = line.substr(start, at - start);
        in_field = false;
    };
    auto word_char = [&](std::size_t at) {
        if (!in_field) start = at;
        in_field = true;
    };
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = p[i];
        if (b < 0x80) {
            if (kByteClasses[b] == kAsciiSpace) separator(i);
            else word_char(i);
            ++i;
            continue;
        }
        if (b < 0xE1 || b == 0xED || b > 0xEF || i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 ||
            (p[i + 2] & 0xC0) != 0x80) {
            return false;
        }
        if (kByteClasses[b] == kMaybeSpace && white_space_at(line, i) != 0) separator(i);
        else word_char(i);
        i += 3;
    }
    separator(n);
    return true;
}

// The entry of a line split by split_common_line, by the rules of
// parse_dict_line.
LineParse entry_of_fields(const std::string_view (&fields)[3], std::size_t count, DictEntry& entry,
                          std::string& error) {
    if (count == 0) return LineParse::Blank;
    entry.word = fields[0];
    entry.freq = 0;
    entry.tag = count > 2 ? fields[2] : std::string_view{};
    if (count > 1 && !parse_frequency(fields[1], entry.freq, error)) return LineParse::BadFrequency;
    return LineParse::Entry;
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

DictReader::Next DictReader::next(DictEntry& entry) {
    for (;;) {
        const LineSource::Read r = source_.next_line(line_, io_);
        if (r == LineSource::Read::End) return Next::End;
        if (r == LineSource::Read::Failed) return Next::Failed;
        if (at_start_) {
            at_start_ = false;
            if (line_.starts_with(kByteOrderMark)) line_.remove_prefix(kByteOrderMark.size());
        }
        std::string_view fields[3];
        std::size_t count;
        LineParse parsed;
        if (split_common_line(line_, fields, count)) {
            parsed = entry_of_fields(fields, count, entry, parse_error_);
        } else if (!utf8::validate(line_).ok) {
            io_ = IoError::invalid_utf8();
            return Next::Failed;
        } else {
            parsed = parse_dict_line(line_, entry, parse_error_);
        }
        switch (parsed) {
            case LineParse::Entry: return Next::Entry;
            case LineParse::Blank: continue;
            case LineParse::BadFrequency: bad_entry_ = true; return Next::Failed;
        }
    }
}

Error DictReader::error() const {
    return bad_entry_ ? Error::invalid_dict_entry(parse_error_) : Error::io(io_);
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
        staged += reader.line();
        // The last line may lack its line feed; the next one must not run on.
        if (staged.back() != '\n') staged += '\n';
    }
}

}  // namespace morvik
