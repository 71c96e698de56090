// A reference reader of the dictionary text format for the fuzz targets:
// lines end at line feeds; each is "word [freq [tag]]" with fields
// separated by runs of Unicode white space and further fields ignored; a
// file loads only when every line is well-formed UTF-8 and every frequency
// is a decimal below 2^64 with at most one leading '+'. A UTF-8 byte-order
// mark at the very start is skipped, and a line of more than 4 MiB (its line
// feed not counted) makes the file fail.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dict_model.hpp"
#include "reference_utf8.hpp"

namespace fuzz {

inline bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

inline bool parse_freq(std::string_view field, std::uint64_t& value) {
    if (!field.empty() && field[0] == '+') field.remove_prefix(1);
    if (field.empty()) return false;
    unsigned __int128 v = 0;
    for (char ch : field) {
        if (ch < '0' || ch > '9') return false;
        v = v * 10 + static_cast<unsigned>(ch - '0');
        if (v > UINT64_MAX) return false;
    }
    value = static_cast<std::uint64_t>(v);
    return true;
}

// Reads a dictionary text into `model`; false when it does not load.
inline bool read_dict(std::string_view text, DictModel& model) {
    constexpr std::size_t kLongestLine = std::size_t{4} << 20;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::size_t end = lf == std::string_view::npos ? text.size() : lf + 1;
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(end);
        if (line.size() - (lf == std::string_view::npos ? 0 : 1) > kLongestLine) return false;
        if (!is_well_formed(line)) return false;
        std::vector<std::string> fields(1);
        const std::vector<std::size_t> at = char_starts(line);
        const std::vector<char32_t> cps = code_points(line);
        for (std::size_t i = 0; i < cps.size(); ++i) {
            if (is_white_space(cps[i])) {
                if (!fields.back().empty()) fields.emplace_back();
            } else {
                fields.back().append(line.substr(at[i], at[i + 1] - at[i]));
            }
        }
        if (fields.back().empty()) fields.pop_back();
        if (fields.empty()) continue;
        std::uint64_t freq = 0;
        if (fields.size() > 1 && !parse_freq(fields[1], freq)) return false;
        model.put(fields[0], freq, fields.size() > 2 ? fields[2] : std::string());
    }
    return true;
}

}  // namespace fuzz
