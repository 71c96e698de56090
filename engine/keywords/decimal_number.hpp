// Reading a decimal floating-point number, as IDF table texts write them:
// the full syntax, and the plain form most lines use, inline for the reader.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string_view>

namespace morvik::keywords {

// The double nearest to `text`, which must be a whole decimal number:
// an optional sign, digits with an optional point (at least one digit), an
// optional exponent "e"/"E" with optional sign and digits; or "inf",
// "infinity" or "nan" in any letter case, with an optional sign. Nothing
// else, not even surrounding white space. Values beyond the range of double
// become infinities, values below it zero. Independent of the C locale.
std::optional<double> parse_decimal(std::string_view text);

namespace detail {
inline constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                               1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                               1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

// The largest integer that is exactly a double with all below it: 2^53.
inline constexpr std::uint64_t kExactMantissa = std::uint64_t{1} << 53;

// Eight ASCII digits from `p` as a number (the first digit most
// significant), or false when they are not all digits. A few word-wide
// operations instead of eight rounds of a byte loop.
inline bool eight_digits(const char* p, std::uint64_t& value) {
    if constexpr (std::endian::native != std::endian::little) {
        std::uint64_t v = 0;
        for (int i = 0; i < 8; ++i) {
            const unsigned d = static_cast<unsigned char>(p[i]) - unsigned{'0'};
            if (d > 9) return false;
            v = v * 10 + d;
        }
        value = v;
        return true;
    } else {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        // Each byte in 0x30..0x39: high nibble 3, and adding 6 keeps it 3.
        if ((v & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL ||
            ((v + 0x0606060606060606ULL) & 0xF0F0F0F0F0F0F0F0ULL) != 0x3030303030303030ULL) {
            return false;
        }
        v -= 0x3030303030303030ULL;
        v = (v * 10) + (v >> 8);  // pairs of digits
        v = (((v & 0x000000FF000000FFULL) * (100 + (1000000ULL << 32))) +
             (((v >> 16) & 0x000000FF000000FFULL) * (1 + (10000ULL << 32)))) >>
            32;
        value = v;
        return true;
    }
}
}  // namespace detail

// The common case of parse_decimal, read from `pos` of `text`: unsigned
// digits with at most one point, up to the first other byte (where `pos`
// is left), whose value is an exact double mantissa over an exact power of
// ten, so that a single division rounds correctly. Returns false, with
// `value` untouched, for anything else (no digit, too many significant
// digits, too many after the point); parse_decimal then decides.
inline bool read_plain_decimal(std::string_view text, std::size_t& pos, double& value) {
    // Eight more digits keep a mantissa up to this within kExactMantissa.
    constexpr std::uint64_t kRoomForEight = (detail::kExactMantissa - 99999999) / 100000000;
    const std::size_t n = text.size();
    std::uint64_t mantissa = 0;
    std::size_t digits = 0;
    std::size_t fraction_digits = 0;
    bool point = false;
    while (pos < n) {
        if (point && n - pos >= 8 && mantissa <= kRoomForEight) {
            std::uint64_t eight;
            if (detail::eight_digits(text.data() + pos, eight)) {
                mantissa = mantissa * 100000000 + eight;
                digits += 8;
                fraction_digits += 8;
                pos += 8;
                continue;
            }
        }
        const char c = text[pos];
        const unsigned d = static_cast<unsigned char>(c) - unsigned{'0'};
        if (d <= 9) {
            mantissa = mantissa * 10 + d;
            // Digits only ever raise a mantissa above zero, so past the
            // limit it stays past it; checking each digit keeps it far from
            // overflow.
            if (mantissa > detail::kExactMantissa) return false;
            ++digits;
            fraction_digits += point;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
        ++pos;
    }
    if (digits == 0 || fraction_digits >= std::size(detail::kExactPowersOfTen)) return false;
    value = static_cast<double>(mantissa) / detail::kExactPowersOfTen[fraction_digits];
    return true;
}

// read_plain_decimal over the whole of `text`.
inline bool parse_plain_decimal(std::string_view text, double& value) {
    std::size_t pos = 0;
    double read;
    if (!read_plain_decimal(text, pos, read) || pos != text.size()) return false;
    value = read;
    return true;
}

}  // namespace morvik::keywords
