// The one-pass scan of the lines nearly every dictionary consists of:
// ASCII and the three-byte characters that hold no white space. It checks
// such a line and splits it into its fields at once; any other line is left
// to the general rules.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace morvik::line_scan {

struct Fields {
    std::string_view word;
    std::uint64_t freq;
    std::string_view tag;
};

// Byte classes of the one-pass line scan. kHan: the lead byte of a
// three-byte character without range exceptions and without white space
// among its characters (E4 to EC, EE, EF: U+4000 to U+CFFF and U+E000 to
// U+FFFF, which hold the common CJK ideographs). Any other byte of 0x80 and
// above sends the line to the general rules.
enum ScanClass : unsigned char { kScanWord, kScanSpace, kScanLineFeed, kScanHan, kScanOther };

inline constexpr std::array<unsigned char, 256> kScanClasses = [] {
    std::array<unsigned char, 256> t{};
    for (int b = 0x80; b < 0x100; ++b) t[b] = kScanOther;
    for (int b = 0xE4; b <= 0xEF; ++b) t[b] = kScanHan;
    t[0xED] = kScanOther;
    for (const int b : {0x09, 0x0B, 0x0C, 0x0D, 0x20}) t[b] = kScanSpace;
    t[0x0A] = kScanLineFeed;
    return t;
}();

// Whether the second and third of the four bytes read as `bytes` (first
// byte lowest) are continuation bytes.
inline bool continues_twice(std::uint32_t bytes) { return (bytes & 0x00C0C000u) == 0x00808000u; }

// Past the ASCII white space at s.
inline const unsigned char* skip_spaces(const unsigned char* s) {
    while (kScanClasses[*s] == kScanSpace) ++s;
    return s;
}

// Past the field at s, a run of word bytes and kHan characters; gives the
// class of the byte after it, kScanOther when the line needs the general
// rules. The line must end in a line feed, which stops every scan, and be
// followed by 8 readable bytes: characters are read 8 bytes at a time.
inline unsigned char scan_field(const unsigned char*& s) {
    for (;;) {
        const unsigned char c = kScanClasses[*s];
        if (c == kScanHan) {
            // Two characters at once when both are of the kind.
            std::uint64_t bytes;
            std::memcpy(&bytes, s, sizeof bytes);
            if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
            if ((bytes & 0x0000C0C000C0C000u) == 0x0000808000808000u && kScanClasses[(bytes >> 24) & 0xFF] == kScanHan) {
                s += 6;
                continue;
            }
            if (!continues_twice(static_cast<std::uint32_t>(bytes))) return kScanOther;
            s += 3;
        } else if (c == kScanWord) {
            ++s;
        } else {
            return c;
        }
    }
}

// The number that `count` (1 to 8) digits make, from the 8 bytes at which
// they start after an xor with '0' each (first byte lowest).
inline std::uint64_t digits_value(std::uint64_t x, std::size_t count) {
    // The digits moved up behind leading zeros, then joined in pairs,
    // fours and eights by multiplication.
    std::uint64_t d = x << (8 * (8 - count));
    d = d * 10 + (d >> 8);
    d = ((d & 0x000000FF000000FFu) * (100 + (std::uint64_t{1000000} << 32)) +
         ((d >> 16) & 0x000000FF000000FFu) * (1 + (std::uint64_t{10000} << 32))) >>
        32;
    return d;
}

// The high bit of each of the 8 bytes (after an xor with '0' each) that was
// no digit, exact up to the first such byte: a carry out of a byte only
// starts at one.
inline std::uint64_t non_digit_bits(std::uint64_t x) {
    return (x | (x + 0x7676767676767676u)) & 0x8080808080808080u;
}

inline std::uint64_t load_little_endian(const unsigned char* s) {
    std::uint64_t bytes;
    std::memcpy(&bytes, s, sizeof bytes);
    if constexpr (std::endian::native == std::endian::big) bytes = __builtin_bswap64(bytes);
    return bytes;
}

// How many of the 8 bytes at s are leading ASCII digits (8 meaning all),
// with `value` the number they make.
inline std::size_t leading_digits(const unsigned char* s, std::uint64_t& value) {
    const std::uint64_t x = load_little_endian(s) ^ 0x3030303030303030u;
    const std::uint64_t non_digits = non_digit_bits(x);
    const std::size_t count = non_digits == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(non_digits)) / 8;
    value = count == 0 ? 0 : digits_value(x, count);
    return count;
}

// Whether the `count` (1 to 8) bytes at s, followed by readable bytes up to
// s + 8, are all ASCII digits, and then `value` the number they make.
inline bool all_digits(const unsigned char* s, std::size_t count, std::uint64_t& value) {
    if (count <= 4) {
        // Most frequencies: four bytes, the digits moved up behind zeros
        // (which count as digits), joined in pairs, then the pairs.
        std::uint32_t x;
        std::memcpy(&x, s, sizeof x);
        if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap32(x);
        x = (x ^ 0x30303030u) << (32 - 8 * count);
        if (((x | (x + 0x76767676u)) & 0x80808080u) != 0) return false;
        x = x * 10 + (x >> 8);
        value = (x & 0xFF) * 100 + ((x >> 16) & 0xFF);
        return true;
    }
    // Shifted first, so that the bytes after the field are gone and the
    // zeros before it are digits.
    const std::uint64_t x = (load_little_endian(s) ^ 0x3030303030303030u) << (64 - 8 * count);
    if (non_digit_bits(x) != 0) return false;
    value = digits_value(x, 8);
    return true;
}

enum class Scan { Entry, Blank, General };

// The entry of the line at `line` (ending in a line feed) in one pass, or
// General when the line holds anything the pass does not decide: other
// non-ASCII bytes, a frequency field that is not plain digits ended by
// ASCII white space, more than 19 digits. `end` is set to the line feed.
inline Scan scan_line(const unsigned char* line, Fields& entry, const unsigned char*& end) {
    const unsigned char* s = skip_spaces(line);
    if (*s == '\n') {
        end = s;
        return Scan::Blank;
    }
    const unsigned char* const word = s;
    unsigned char c = scan_field(s);
    if (c == kScanOther || s == word) return Scan::General;
    entry.word = std::string_view(reinterpret_cast<const char*>(word), static_cast<std::size_t>(s - word));
    entry.freq = 0;
    entry.tag = std::string_view(entry.word.data() + entry.word.size(), 0);  // empty, but readable after
    if (c == kScanSpace) s = skip_spaces(s + 1);
    if (*s != '\n') {
        if (*s == '+') ++s;
        const unsigned char* const digits = s;
        std::uint64_t v;
        std::size_t count = leading_digits(s, v);
        if (count == 8) {
            // A long number: the rest a digit at a time. Up to 19 digits
            // cannot overflow.
            s += 8;
            for (unsigned d; (d = static_cast<unsigned>(*s) - '0') < 10 && s - digits < 20; ++s) v = v * 10 + d;
            count = static_cast<std::size_t>(s - digits);
        } else {
            s += count;
        }
        c = kScanClasses[*s];
        if (count == 0 || count > 19 || (c != kScanSpace && c != kScanLineFeed)) return Scan::General;
        entry.freq = v;
        if (c == kScanSpace) s = skip_spaces(s + 1);
        if (*s != '\n') {
            const unsigned char* const tag = s;
            c = scan_field(s);
            if (c == kScanOther || s == tag) return Scan::General;
            entry.tag = std::string_view(reinterpret_cast<const char*>(tag), static_cast<std::size_t>(s - tag));
            // Further fields are ignored, but still checked.
            while (c == kScanSpace) {
                s = skip_spaces(s + 1);
                if (*s == '\n') break;
                const unsigned char* const field = s;
                c = scan_field(s);
                if (c == kScanOther || s == field) return Scan::General;
            }
        }
    }
    end = s;
    return Scan::Entry;
}

}  // namespace morvik::line_scan
