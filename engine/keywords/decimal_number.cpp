// parse_decimal: the full decimal syntax with infinities and NaN, and the
// exact conversion of the numbers the fast paths leave.
#include "engine/keywords/decimal_number.hpp"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <system_error>

namespace morvik::keywords {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool equals_ignoring_case(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i]) return false;
    }
    return true;
}

// Correct rounding for the rare numbers the fast path leaves: many digits
// or a large exponent. `digits` has no sign.
double convert_exactly(std::string_view digits, bool negative) {
    double value = 0.0;
#if defined(__cpp_lib_to_chars) && __cpp_lib_to_chars >= 201611L
    const auto result = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (result.ec != std::errc::result_out_of_range) return negative ? -value : value;
#endif
    // strtod tells overflow from underflow, which from_chars does not. It
    // reads the same syntax once the point is the C locale's decimal point.
    std::string copy(digits);
    if (const auto point = copy.find('.'); point != std::string::npos) {
        const char* locale_point = std::localeconv()->decimal_point;
        if (locale_point != nullptr && *locale_point != '\0') copy.replace(point, 1, locale_point);
    }
    value = std::strtod(copy.c_str(), nullptr);
    return negative ? -value : value;
}

}  // namespace

std::optional<double> parse_decimal(std::string_view text) {
    std::size_t pos = 0;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const std::string_view unsigned_part = text.substr(pos);
    if (double plain; parse_plain_decimal(unsigned_part, plain)) return negative ? -plain : plain;
    if (equals_ignoring_case(unsigned_part, "inf") || equals_ignoring_case(unsigned_part, "infinity")) {
        const double inf = std::numeric_limits<double>::infinity();
        return negative ? -inf : inf;
    }
    if (equals_ignoring_case(unsigned_part, "nan")) return std::numeric_limits<double>::quiet_NaN();

    // The significant digits, kept for the fast path while they fit.
    std::uint64_t mantissa = 0;
    int significant = 0;
    long fraction_digits = 0;
    std::size_t digit_count = 0;
    auto take_digit = [&](char c) {
        ++digit_count;
        if (significant == 0 && c == '0') return;  // a leading zero
        if (significant < 19) mantissa = mantissa * 10 + static_cast<std::uint64_t>(c - '0');
        ++significant;
    };
    while (pos < text.size() && is_digit(text[pos])) take_digit(text[pos++]);
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && is_digit(text[pos])) {
            take_digit(text[pos++]);
            ++fraction_digits;
        }
    }
    if (digit_count == 0) return std::nullopt;

    long exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool exponent_negative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            exponent_negative = text[pos] == '-';
            ++pos;
        }
        if (pos == text.size() || !is_digit(text[pos])) return std::nullopt;
        while (pos < text.size() && is_digit(text[pos])) {
            if (exponent < 100000) exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
        if (exponent_negative) exponent = -exponent;
    }
    if (pos != text.size()) return std::nullopt;

    if (significant == 0) return negative ? -0.0 : 0.0;
    // Fast path: mantissa and power of ten are both exact doubles, so one
    // multiplication or division rounds correctly.
    const long power = exponent - fraction_digits;
    if (significant <= 19 && mantissa <= detail::kExactMantissa && power >= -22 && power <= 22) {
        double value = static_cast<double>(mantissa);
        value = power < 0 ? value / detail::kExactPowersOfTen[-power]
                          : value * detail::kExactPowersOfTen[power];
        return negative ? -value : value;
    }
    return convert_exactly(unsigned_part, negative);
}

}  // namespace morvik::keywords
