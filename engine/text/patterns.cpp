// The hand-written matchers of the six text patterns and the character
// classes they test.
#include "engine/text/patterns.hpp"

#include <algorithm>
#include <iterator>

#include "engine/text/utf8.hpp"

namespace morvik {
namespace {

// Both bounds are inclusive. in_ranges searches tables of these by binary search, so a table must
// stay ascending and without overlaps.
struct Range {
    char32_t lo, hi;
};

// The same ranges are spelled out in the source strings of RE_HAN_DEFAULT and RE_HAN_CUT_ALL, and
// those of the basic plane again in block_scan's kSecondBytes, so a change here must be made there
// too. The lowest bound, 0x3400, is also the early exit of is_cjk_ideograph.
constexpr Range kIdeographs[] = {
    {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xF900, 0xFAFF},   {0x20000, 0x2A6DF},
    {0x2A700, 0x2B73F}, {0x2B740, 0x2B81F}, {0x2B820, 0x2CEAF}, {0x2CEB0, 0x2EBEF},
    {0x2F800, 0x2FA1F},
};

// General category Nd, Unicode 15.0.
constexpr Range kDecimalDigits[] = {
    {0x30, 0x39},       {0x660, 0x669},     {0x6F0, 0x6F9},     {0x7C0, 0x7C9},
    {0x966, 0x96F},     {0x9E6, 0x9EF},     {0xA66, 0xA6F},     {0xAE6, 0xAEF},
    {0xB66, 0xB6F},     {0xBE6, 0xBEF},     {0xC66, 0xC6F},     {0xCE6, 0xCEF},
    {0xD66, 0xD6F},     {0xDE6, 0xDEF},     {0xE50, 0xE59},     {0xED0, 0xED9},
    {0xF20, 0xF29},     {0x1040, 0x1049},   {0x1090, 0x1099},   {0x17E0, 0x17E9},
    {0x1810, 0x1819},   {0x1946, 0x194F},   {0x19D0, 0x19D9},   {0x1A80, 0x1A89},
    {0x1A90, 0x1A99},   {0x1B50, 0x1B59},   {0x1BB0, 0x1BB9},   {0x1C40, 0x1C49},
    {0x1C50, 0x1C59},   {0xA620, 0xA629},   {0xA8D0, 0xA8D9},   {0xA900, 0xA909},
    {0xA9D0, 0xA9D9},   {0xA9F0, 0xA9F9},   {0xAA50, 0xAA59},   {0xABF0, 0xABF9},
    {0xFF10, 0xFF19},   {0x104A0, 0x104A9}, {0x10D30, 0x10D39}, {0x11066, 0x1106F},
    {0x110F0, 0x110F9}, {0x11136, 0x1113F}, {0x111D0, 0x111D9}, {0x112F0, 0x112F9},
    {0x11450, 0x11459}, {0x114D0, 0x114D9}, {0x11650, 0x11659}, {0x116C0, 0x116C9},
    {0x11730, 0x11739}, {0x118E0, 0x118E9}, {0x11950, 0x11959}, {0x11C50, 0x11C59},
    {0x11D50, 0x11D59}, {0x11DA0, 0x11DA9}, {0x11F50, 0x11F59}, {0x16A60, 0x16A69},
    {0x16AC0, 0x16AC9}, {0x16B50, 0x16B59}, {0x1D7CE, 0x1D7FF}, {0x1E140, 0x1E149},
    {0x1E2F0, 0x1E2F9}, {0x1E4F0, 0x1E4F9}, {0x1E950, 0x1E959}, {0x1FBF0, 0x1FBF9},
};

template <std::size_t N>
bool in_ranges(const Range (&ranges)[N], char32_t cp) {
    // Finds the first range that begins above cp, so only the range before it can hold cp. For
    // 0x4DC0 in kIdeographs that is {0x4E00, 0x9FFF}; the range before ends at 0x4DBF, and the
    // answer is false.
    const Range* it = std::upper_bound(std::begin(ranges), std::end(ranges), cp,
                                       [](char32_t c, const Range& r) { return c < r.lo; });
    // When cp lies below the first range there is no range before `it`, and the first test keeps
    // it - 1 inside the array.
    return it != std::begin(ranges) && cp <= (it - 1)->hi;
}

// For a code point: the ASCII letters and digits.
constexpr bool is_ascii_alnum_cp(char32_t cp) {
    // The bound must be tested before the cast, which keeps only the low byte: U+0130 would become
    // 0x30 and pass as the digit 0.
    return cp < 0x80 && utf8::is_ascii_alnum(static_cast<unsigned char>(cp));
}

struct AsciiClass {
    bool member[128] = {};
    constexpr AsciiClass() {
        for (char32_t c = 0; c < 128; ++c) {
            member[c] = is_ascii_alnum_cp(c) || c == '+' || c == '#' || c == '&' || c == '.' ||
                        c == '_' || c == '%';
        }
    }
};
// Built at compile time, so a lookup needs no initialisation at run time.
constexpr AsciiClass kHanDefaultAscii;

bool in_han_default(char32_t cp) {
    // The table has 128 entries; this test is what keeps the index in bounds.
    if (cp < 0x80) return kHanDefaultAscii.member[cp];
    return is_cjk_ideograph(cp);
}

// Ends at U+9FD5, short of the U+9FFF of is_cjk_ideograph, so U+9FD6 belongs to a run of
// RE_HAN_DEFAULT but not to one of hmm::RE_HAN.
bool in_hmm_han(char32_t cp) { return cp >= 0x4E00 && cp <= 0x9FD5; }

// Leftmost maximal run of characters of one class. Every class it serves
// holds U+5000..U+8FFF, the characters with lead bytes E5..E8 in (valid)
// UTF-8, which make up most of a Han run: those are stepped over without
// decoding.
template <bool (*InClass)(char32_t)>
bool find_run(std::string_view text, std::size_t from, Match& out) {
    std::size_t pos = from, len;
    const std::size_t n = text.size();
    auto core_han = [&](std::size_t at) {
        const unsigned lead = static_cast<unsigned char>(text[at]);
        // One unsigned comparison checks both ends: E4 wraps round to a huge value and E9 gives 4,
        // so both fail. Those two leads also begin characters outside some of the classes, and are
        // left to InClass.
        return lead - 0xE5u <= 3u;
    };
    while (pos < n) {
        if (InClass(utf8::decode(text, pos, len))) {
            out.start = pos;
            pos += len;
            for (;;) {
                while (pos < n && core_han(pos)) pos += 3;
                // A member with another lead, such as an ASCII letter or a character under E4 or
                // E9, extends the run by one, and the loop then returns to the fast steps.
                if (pos < n && InClass(utf8::decode(text, pos, len))) {
                    pos += len;
                } else {
                    break;
                }
            }
            // The first member is already consumed, so the match is never empty; SplitMatches
            // relies on that to move forward.
            out.end = pos;
            return true;
        }
        pos += len;
    }
    return false;
}

bool find_skip_default(std::string_view text, std::size_t from, Match& out) {
    std::size_t len;
    for (std::size_t pos = from; pos < text.size(); pos += len) {
        const char32_t cp = utf8::decode(text, pos, len);
        // Tested before the white space rule, which would otherwise match the \r alone: in
        // "a\r\nb" the match is {1, 3}. A \r without a following \n is matched below as one
        // character.
        if (cp == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') {
            out = {pos, pos + 2};
            return true;
        }
        if (utf8::is_white_space(cp)) {
            out = {pos, pos + len};
            return true;
        }
    }
    return false;
}

bool find_skip_cut_all(std::string_view text, std::size_t from, Match& out) {
    std::size_t len;
    for (std::size_t pos = from; pos < text.size(); pos += len) {
        const char32_t cp = utf8::decode(text, pos, len);
        // A match is one character, not a run, so two adjacent commas give two matches. The line
        // feed is in the excluded set and is stepped over.
        if (!(is_ascii_alnum_cp(cp) || cp == '+' || cp == '#' || cp == '\n')) {
            out = {pos, pos + len};
            return true;
        }
    }
    return false;
}

// [a-zA-Z0-9]+(?:.\d+)?%? : the greedy alphanumeric run always succeeds, so
// backtracking never shortens it; the optional group takes one character
// other than a line feed when at least one decimal digit follows it.
bool find_hmm_skip(std::string_view text, std::size_t from, Match& out) {
    const std::size_t n = text.size();
    std::size_t pos = from;
    while (pos < n && !utf8::is_ascii_alnum(static_cast<unsigned char>(text[pos]))) {
        // Steps by whole characters, so that `pos` stays on a lead byte, as char_len requires.
        pos += utf8::char_len(static_cast<unsigned char>(text[pos]));
    }
    if (pos >= n) return false;
    out.start = pos;
    while (pos < n && utf8::is_ascii_alnum(static_cast<unsigned char>(text[pos]))) ++pos;
    if (pos < n && text[pos] != '\n') {
        // The character the dot stands for may take several bytes, and the digits are looked for
        // only after all of them.
        const std::size_t any_len = utf8::char_len(static_cast<unsigned char>(text[pos]));
        std::size_t digits_end = pos + any_len, len;
        while (digits_end < n && is_decimal_digit(utf8::decode(text, digits_end, len))) {
            digits_end += len;
        }
        // Without a digit after that character the group matches nothing and `pos` stays at the
        // end of the run: "3.x" gives "3". For "3.14%" the run ends at 1, the digits at 4, and the
        // percent sign makes the end 5.
        if (digits_end > pos + any_len) pos = digits_end;
    }
    // Also reached when the group failed on the percent sign itself: in "50%" no digit follows it,
    // so it is taken here.
    if (pos < n && text[pos] == '%') ++pos;
    out.end = pos;
    return true;
}

}  // namespace

bool is_cjk_ideograph(char32_t cp) {
    if (cp >= 0x4E00 && cp <= 0x9FFF) return true;  // the common case first
    // Everything below U+3400, ASCII included, is rejected without a search.
    return cp >= 0x3400 && in_ranges(kIdeographs, cp);
}

bool is_decimal_digit(char32_t cp) {
    if (cp < 0x80) return cp >= '0' && cp <= '9';
    return in_ranges(kDecimalDigits, cp);
}

// The matching is done by the finder alone; the string is only what source() returns, so the two
// must be changed together.
const Pattern& RE_HAN_DEFAULT() {
    static const Pattern p(
        "([\\u{3400}-\\u{4DBF}\\u{4E00}-\\u{9FFF}\\u{F900}-\\u{FAFF}\\u{20000}-\\u{2A6DF}"
        "\\u{2A700}-\\u{2B73F}\\u{2B740}-\\u{2B81F}\\u{2B820}-\\u{2CEAF}\\u{2CEB0}-\\u{2EBEF}"
        "\\u{2F800}-\\u{2FA1F}a-zA-Z0-9+#&\\._%]+)",
        &find_run<in_han_default>);
    return p;
}

const Pattern& RE_SKIP_DEAFULT() {
    static const Pattern p("(\\r\\n|\\s)", &find_skip_default);
    return p;
}

// Uses the same run finder as RE_HAN_DEFAULT with ideographs alone, so ASCII letters and digits
// end a run here.
const Pattern& RE_HAN_CUT_ALL() {
    static const Pattern p(
        "([\\u{3400}-\\u{4DBF}\\u{4E00}-\\u{9FFF}\\u{F900}-\\u{FAFF}\\u{20000}-\\u{2A6DF}"
        "\\u{2A700}-\\u{2B73F}\\u{2B740}-\\u{2B81F}\\u{2B820}-\\u{2CEAF}\\u{2CEB0}-\\u{2EBEF}"
        "\\u{2F800}-\\u{2FA1F}]+)",
        &find_run<is_cjk_ideograph>);
    return p;
}

const Pattern& RE_SKIP_CUT_ALL() {
    static const Pattern p("[^a-zA-Z0-9+#\\n]", &find_skip_cut_all);
    return p;
}

namespace hmm {
const Pattern& RE_HAN() {
    static const Pattern p("([\\u{4E00}-\\u{9FD5}]+)", &find_run<in_hmm_han>);
    return p;
}

const Pattern& RE_SKIP() {
    static const Pattern p("([a-zA-Z0-9]+(?:.\\d+)?%?)", &find_hmm_skip);
    return p;
}
}  // namespace hmm

}  // namespace morvik
