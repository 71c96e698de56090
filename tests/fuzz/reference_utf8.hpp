// A reference UTF-8 decoder for the fuzz targets, written apart from the
// engine's so that the two check each other: the table of well-formed byte
// sequences of the Unicode standard, and the replacement of every maximal
// subpart of an ill-formed sequence by U+FFFD.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Allowed range of the bytes after a lead byte, one row per lead byte class.
struct LeadRow {
    unsigned char lead_lo, lead_hi;
    int length;
    unsigned char second_lo, second_hi;  // the later bytes are always 80..BF
};

inline constexpr LeadRow kLeadRows[] = {
    {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF}, {0xE1, 0xEC, 3, 0x80, 0xBF},
    {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF}, {0xF0, 0xF0, 4, 0x90, 0xBF},
    {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
};

// Looks at the bytes from `pos`: returns the length of the well-formed
// character there, or 0 and sets `subpart` to the length of the maximal
// subpart (at least 1) to replace.
inline int scan_char(std::string_view s, std::size_t pos, std::size_t& subpart) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    subpart = 1;
    if (b0 < 0x80) return 1;
    for (const LeadRow& row : kLeadRows) {
        if (b0 < row.lead_lo || b0 > row.lead_hi) continue;
        std::size_t taken = 1;
        while (taken < static_cast<std::size_t>(row.length) && pos + taken < s.size()) {
            const auto b = static_cast<unsigned char>(s[pos + taken]);
            const unsigned char lo = taken == 1 ? row.second_lo : 0x80;
            const unsigned char hi = taken == 1 ? row.second_hi : 0xBF;
            if (b < lo || b > hi) break;
            ++taken;
        }
        if (taken == static_cast<std::size_t>(row.length)) return row.length;
        subpart = taken;
        return 0;
    }
    return 0;  // 80..C1 and F5..FF never start a character
}

// The caller-text rule: well-formed characters kept, each maximal subpart
// of an ill-formed sequence replaced by one U+FFFD.
inline std::string lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t pos = 0; pos < bytes.size();) {
        std::size_t subpart;
        const int n = scan_char(bytes, pos, subpart);
        if (n > 0) {
            out.append(bytes.substr(pos, static_cast<std::size_t>(n)));
            pos += static_cast<std::size_t>(n);
        } else {
            out.append(kReplacement);
            pos += subpart;
        }
    }
    return out;
}

inline bool is_well_formed(std::string_view s) {
    for (std::size_t pos = 0; pos < s.size();) {
        std::size_t subpart;
        const int n = scan_char(s, pos, subpart);
        if (n == 0) return false;
        pos += static_cast<std::size_t>(n);
    }
    return true;
}

// The code points of well-formed text.
inline std::vector<char32_t> code_points(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t pos = 0; pos < s.size();) {
        std::size_t subpart;
        const int n = scan_char(s, pos, subpart);
        if (n == 0) return out;  // callers only pass well-formed text
        const auto* p = reinterpret_cast<const unsigned char*>(s.data()) + pos;
        char32_t cp = n == 1 ? p[0] : p[0] & (0xFF >> (n + 1));
        for (int k = 1; k < n; ++k) cp = (cp << 6) | (p[k] & 0x3F);
        out.push_back(cp);
        pos += static_cast<std::size_t>(n);
    }
    return out;
}

// Byte offsets of the characters of well-formed text, plus its size.
inline std::vector<std::size_t> char_starts(std::string_view s) {
    std::vector<std::size_t> out;
    for (std::size_t pos = 0; pos < s.size();) {
        out.push_back(pos);
        std::size_t subpart;
        const int n = scan_char(s, pos, subpart);
        pos += n > 0 ? static_cast<std::size_t>(n) : subpart;
    }
    out.push_back(s.size());
    return out;
}

inline std::size_t char_count(std::string_view s) { return char_starts(s).size() - 1; }

}  // namespace fuzz
