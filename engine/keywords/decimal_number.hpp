// Reading a decimal floating-point number, as the IDF table writes them.
#pragma once

#include <cstdint>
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
}  // namespace detail

// The common case of parse_decimal, inline for the table reader: unsigned
// digits with an optional point and at most 19 significant digits, whose
// value is an exact double mantissa times an exact power of ten, so that a
// single multiplication or division rounds correctly. Returns false, with
// `value` untouched, for anything else; parse_decimal then decides.
inline bool parse_plain_decimal(std::string_view text, double& value) {
    std::uint64_t mantissa = 0;
    int digits = 0;
    int significant = 0;
    int fraction_digits = 0;
    bool point = false;
    for (const char c : text) {
        if (c == '.' && !point) {
            point = true;
            continue;
        }
        if (c < '0' || c > '9') return false;
        ++digits;
        fraction_digits += point;
        if (significant == 0 && c == '0') continue;  // a leading zero
        if (++significant > 19) return false;
        mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (digits == 0 || mantissa > (std::uint64_t{1} << 53) || fraction_digits > 22) return false;
    value = static_cast<double>(mantissa) / detail::kExactPowersOfTen[fraction_digits];
    return true;
}

}  // namespace morvik::keywords
