// The decimal reader of IDF table texts: its syntax, and its values bit for
// bit against the C library's strtod on seeded generated numbers, both
// through parse_decimal and through the table reader's line fast path.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/keywords/decimal_number.hpp"
#include "engine/keywords/idf_table.hpp"
#include "engine/keywords/keyword_extract.hpp"

using morvik::keywords::parse_decimal;
using morvik::keywords::parse_idf_table;
using morvik::keywords::ranking_key;

namespace {

// Decimal numbers of the shapes the reader must round like strtod: plain
// ones of a few to thirty digits (past 2^53 and past nineteen digits),
// leading and trailing zeros, a point at either end, exponents from tiny to
// huge, runs of nines and the halfway points of long mantissas.
class DecimalGenerator {
public:
    explicit DecimalGenerator(std::uint64_t seed) : random_(seed) {}

    std::string next() {
        std::string s;
        if (pick(10) == 0) s += pick(2) ? '-' : '+';
        const int whole = pick(4) == 0 ? 0 : 1 + pick(pick(3) == 0 ? 25 : 6);
        const int fraction = pick(3) == 0 ? 0 : 1 + pick(pick(3) == 0 ? 30 : 12);
        append_digits(s, whole);
        if (fraction > 0 || whole == 0 || pick(8) == 0) s += '.';
        append_digits(s, fraction);
        if (whole == 0 && fraction == 0) s += '0';
        if (pick(4) == 0) {
            s += pick(2) ? 'e' : 'E';
            if (pick(2)) s += pick(2) ? '-' : '+';
            s += std::to_string(pick(pick(4) == 0 ? 340 : 30));
        }
        return s;
    }

private:
    int pick(int n) { return static_cast<int>(random_() % static_cast<std::uint64_t>(n)); }

    void append_digits(std::string& s, int count) {
        // Mostly random digits, sometimes runs of one digit (0 or 9) that
        // put the value next to a power of ten or a rounding boundary.
        const int style = pick(6);
        for (int i = 0; i < count; ++i) {
            if (style == 0) s += '9';
            else if (style == 1 && i > 0) s += '0';
            else if (style == 2 && i + 1 == count) s += '5';
            else s += static_cast<char>('0' + pick(10));
        }
    }

    std::mt19937_64 random_;
};

std::uint64_t bits(double d) { return std::bit_cast<std::uint64_t>(d); }

std::string word(std::size_t i) {
    std::string w = "w";
    w += std::to_string(i);
    return w;
}

}  // namespace

TEST(DecimalNumber, SyntaxOfTheNumberField) {
    for (const char* good : {"1", "1.", ".5", "+.5", "-0", "1e5", "1E+5", "1e-5", "00012.50", "inf",
                             "-Infinity", "INF", "nan", "-NaN"}) {
        EXPECT_TRUE(parse_decimal(good).has_value()) << good;
    }
    for (const char* bad : {"", ".", "+", "-", "e5", "1e", "1e+", "1.5.", "1,5", " 1", "1 ", "0x10",
                            "++1", "1_000", "infinit", "nan(1)", "1e5x", "١"}) {
        EXPECT_FALSE(parse_decimal(bad).has_value()) << bad;
    }
}

TEST(DecimalNumber, SameBitsAsStrtodOnChosenNumbers) {
    // The edges of the fast paths (2^53, nineteen digits, 10^22, twenty-two
    // digits after the point) and of the range of double.
    for (const char* s : {"13.900677652", "0.88474202619", "0.0000000460", "1e-30",
                          "123456789012345678901234567890", "1.7976931348623157e308",
                          "1.7976931348623159e308", "4.9e-324", "2.4e-324", "2.5e-324",
                          "2.2250738585072014e-308", "9007199254740992", "9007199254740993",
                          "9007199254740994", "9007199254740995", "900719925474099.3", "0.1",
                          "1e22", "1e23", "1e400", "1e-400", "-7.25e-3", "12345678901234567890.5",
                          "1234567890123456789", "0.0000000000000000000001", "0.00000000000000000000012",
                          "0.00000000000000000000000000012", "00000000000000000000000000000.5",
                          "0.99999999999999999999", "1.00000000000000011102230246251565404236316680908203125",
                          "1.00000000000000011102230246251565404236316680908203124", "-0.0", "0e999"}) {
        const auto parsed = parse_decimal(s);
        ASSERT_TRUE(parsed.has_value()) << s;
        EXPECT_EQ(bits(*parsed), bits(std::strtod(s, nullptr))) << s;
    }
}

TEST(DecimalNumber, SameBitsAsStrtodOnGeneratedNumbers) {
    DecimalGenerator generate(0x5eed2026);
    for (int i = 0; i < 200000; ++i) {
        const std::string s = generate.next();
        const auto parsed = parse_decimal(s);
        ASSERT_TRUE(parsed.has_value()) << s;
        ASSERT_EQ(bits(*parsed), bits(std::strtod(s.c_str(), nullptr))) << s;
    }
}

TEST(DecimalNumber, TableLinesReadTheSameNumbersAsStrtod) {
    // A table text runs its lines through the reader's fast path for
    // "word SP number LF" and the general reading for the rest (a tab,
    // an exponent, a sign); every line's value must be strtod's. Each
    // word is on one line, so its value is that line's.
    DecimalGenerator generate(0x1df2026);
    std::vector<std::string> numbers;
    std::string text;
    for (std::size_t i = 0; i < 20000; ++i) {
        numbers.push_back(generate.next());
        text += word(i);
        text += i % 7 == 0 ? '\t' : ' ';
        text += numbers.back();
        text += '\n';
    }
    const auto table = parse_idf_table(text);
    ASSERT_EQ(table.accepted_lines, numbers.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        const std::uint64_t* value = table.view().find(word(i));
        ASSERT_NE(value, nullptr) << numbers[i];
        ASSERT_EQ(*value, ranking_key(std::strtod(numbers[i].c_str(), nullptr))) << numbers[i];
    }
}

TEST(DecimalNumber, PlainFormStopsAtTheFirstOtherByte) {
    // The inline reader the table's fast path uses: where it stops, and
    // what it leaves to the general reading.
    const struct {
        const char* text;
        bool read;
        std::size_t stop;
    } cases[] = {
        {"12.5\n", true, 4},       {"12.5 x", true, 4},     {".5", true, 2},
        {"5.", true, 2},           {"1.2.3", true, 3},      {"007", true, 3},
        {".", false, 0},           {"", false, 0},          {"-1", false, 0},
        {"1e5", true, 1},          {"12345678.12345678\n", true, 17},
        {"9007199254740993", false, 0},  // past 2^53: left to the exact conversion
        {"0.00000000000000000000001", false, 0},  // 23 digits after the point
    };
    for (const auto& c : cases) {
        std::size_t pos = 0;
        double value = -1;
        const bool read = morvik::keywords::read_plain_decimal(c.text, pos, value);
        EXPECT_EQ(read, c.read) << c.text;
        if (!read) {
            EXPECT_EQ(value, -1) << c.text;
            continue;
        }
        EXPECT_EQ(pos, c.stop) << c.text;
        const std::string number(c.text, c.stop);
        EXPECT_EQ(bits(value), bits(std::strtod(number.c_str(), nullptr))) << c.text;
    }
}
