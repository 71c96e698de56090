#include "engine/dict_format.hpp"

#include "engine/utf8.hpp"

namespace morvik {
namespace {

// Byte length of the white-space character at pos, or 0.
std::size_t white_space_at(std::string_view s, std::size_t pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) return (b == ' ' || (b >= 0x09 && b <= 0x0D)) ? 1 : 0;
    std::size_t len;
    return utf8::is_white_space(utf8::decode(s, pos, len)) ? len : 0;
}

// Next field at or after pos; false when none is left.
bool next_field(std::string_view s, std::size_t& pos, std::string_view& field) {
    const std::size_t n = s.size();
    while (pos < n) {
        const std::size_t w = white_space_at(s, pos);
        if (w == 0) break;
        pos += w;
    }
    if (pos >= n) return false;
    const std::size_t start = pos;
    while (pos < n && white_space_at(s, pos) == 0) {
        pos += utf8::char_len(static_cast<unsigned char>(s[pos]));
    }
    field = s.substr(start, pos - start);
    return true;
}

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

}  // namespace morvik

namespace morvik {

std::optional<Error> stage_dict(LineSource& source, std::string& staged) {
    staged.clear();
    std::string line, parse_error;
    IoError io;
    DictEntry entry;
    for (;;) {
        const LineSource::Read r = source.read_line(line, io);
        if (r == LineSource::Read::End) return std::nullopt;
        if (r == LineSource::Read::Failed) return Error::io(std::move(io));
        if (!utf8::validate(line).ok) return Error::io(IoError::invalid_utf8());
        if (parse_dict_line(line, entry, parse_error) == LineParse::BadFrequency) {
            return Error::invalid_dict_entry(parse_error);
        }
        staged += line;
    }
}

}  // namespace morvik
