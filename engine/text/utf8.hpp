// UTF-8 helpers shared by the engine: decoding one scalar value, character
// counts, validation and the lossy conversion of caller bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>

namespace morvik::utf8 {

// True for the bytes 0x80-0xBF, which continue a character and never begin one.
constexpr bool is_continuation(unsigned char b) { return (b & 0xC0) == 0x80; }

// True for the ASCII letters and digits: the bytes the cuts keep together
// as one run of Latin text.
constexpr bool is_ascii_alnum(unsigned char b) {
    return (b >= '0' && b <= '9') || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z');
}

// Byte length of the character whose lead byte is `lead`, for valid UTF-8.
inline std::size_t char_len(unsigned char lead) {
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// Decodes the character at `pos` of valid UTF-8 text; `len` receives its
// byte length.
inline char32_t decode(std::string_view text, std::size_t pos, std::size_t& len) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data()) + pos;
    const unsigned char b0 = p[0];
    if (b0 < 0x80) {
        len = 1;
        return b0;
    }
    if (b0 < 0xE0) {
        len = 2;
        return (char32_t(b0 & 0x1F) << 6) | (p[1] & 0x3F);
    }
    if (b0 < 0xF0) {
        len = 3;
        return (char32_t(b0 & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    }
    len = 4;
    return (char32_t(b0 & 0x07) << 18) | (char32_t(p[1] & 0x3F) << 12) |
           (char32_t(p[2] & 0x3F) << 6) | (p[3] & 0x3F);
}

// Number of characters: the bytes that are not continuation bytes.
inline std::size_t count_chars(std::string_view text) {
    std::size_t n = 0;
    for (unsigned char c : text) n += !is_continuation(c);
    return n;
}

// True when `text` is exactly one character long.
inline bool is_single_char(std::string_view text) {
    return !text.empty() && char_len(static_cast<unsigned char>(text[0])) == text.size();
}

// Result of strict validation: the number of leading bytes that are
// well-formed, and, at the first fault, the length of the ill-formed
// subsequence (0 when the text ends inside a character).
struct Validation {
    bool ok;
    std::size_t valid_up_to;
    std::size_t error_len;
};

Validation validate(std::string_view text);

// Length of the well-formed character starting at `pos`, or 0 when the bytes
// there are ill-formed; in that case `maximal_subpart` receives the length of
// the maximal ill-formed subsequence to replace (at least 1).
std::size_t well_formed_len(std::string_view text, std::size_t pos, std::size_t& maximal_subpart);

// Lossy conversion: well-formed text is returned as is (a view of the input);
// otherwise the result is a view of `storage`, which receives a copy in which
// each maximal ill-formed subsequence became U+FFFD.
std::string_view to_text_lossy(std::string_view bytes, std::string& storage);

// Description of a validation failure, e.g. "invalid utf-8 sequence of 1
// bytes from index 3" or "incomplete utf-8 byte sequence from index 3".
std::string describe(const Validation& v);

// The Unicode White_Space property: these ranges of code points, and no
// other (tests compare them with ICU over every code point).
struct CodePointRange {
    char32_t lo, hi;
};
inline constexpr CodePointRange kWhiteSpace[] = {
    {0x09, 0x0D}, {0x20, 0x20},     {0x85, 0x85},     {0xA0, 0xA0},     {0x1680, 0x1680},
    {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
};

static_assert([] {
    for (std::size_t i = 1; i < std::size(kWhiteSpace); ++i) {
        if (kWhiteSpace[i].lo <= kWhiteSpace[i - 1].hi) return false;
    }
    return true;
}(), "is_white_space needs kWhiteSpace ascending and disjoint");

constexpr bool is_white_space(char32_t cp) {
    // Han and most punctuation lie above the last range; ASCII letters and
    // digits leave the loop at the third.
    if (cp > kWhiteSpace[std::size(kWhiteSpace) - 1].hi) return false;
    for (const CodePointRange& r : kWhiteSpace) {
        if (cp < r.lo) return false;
        if (cp <= r.hi) return true;
    }
    return false;
}

// The bytes that begin the UTF-8 form of some White_Space character, so a
// scanner can pass over every other byte without decoding.
inline constexpr auto kWhiteSpaceLeadBytes = [] {
    std::array<bool, 256> lead{};
    for (const CodePointRange& r : kWhiteSpace) {
        for (char32_t cp = r.lo; cp <= r.hi; ++cp) {
            const char32_t first = cp < 0x80 ? cp : cp < 0x800 ? 0xC0 | (cp >> 6)
                                                 : cp < 0x10000 ? 0xE0 | (cp >> 12) : 0xF0 | (cp >> 18);
            lead[first] = true;
        }
    }
    return lead;
}();

// Byte length of the White_Space character at `pos` of `text`, or 0 when
// the bytes there are none (also when they are ill-formed, which any
// text may be here).
std::size_t white_space_len(std::string_view text, std::size_t pos);

}  // namespace morvik::utf8
