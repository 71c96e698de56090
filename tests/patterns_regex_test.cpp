// Cross-check of the hand-written pattern matchers against ICU's regular
// expression engine, on generated texts that mix every character class the
// patterns tell apart and the characters on either side of each range edge.
#include <gtest/gtest.h>
#include <unicode/uregex.h>
#include <unicode/utext.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/patterns.hpp"
#include "engine/text/split_matches.hpp"
#include "utf8_encoding.hpp"

namespace morvik {
namespace {

using Matches = std::vector<std::pair<std::size_t, std::size_t>>;

// Holds a reference and not a copy, so the Pattern behind it has to outlive every vector that
// all_patterns() returns.
struct NamedPattern {
    const char* name;
    const Pattern& pattern;
    // Compared with the byte size of source(), so the number equals a character count only while
    // the pattern source is plain ASCII.
    std::size_t source_chars;
};

// The shared list behind the four sweeping tests: source length, find-all, find-from and split. An
// entry added here is picked up by all of them, and needs a source ICU can compile after
// to_icu_syntax().
std::vector<NamedPattern> all_patterns() {
    return {
        {"RE_HAN_DEFAULT", RE_HAN_DEFAULT(), 186}, {"RE_SKIP_DEAFULT", RE_SKIP_DEAFULT(), 9},
        {"RE_HAN_CUT_ALL", RE_HAN_CUT_ALL(), 170}, {"RE_SKIP_CUT_ALL", RE_SKIP_CUT_ALL(), 16},
        {"hmm::RE_HAN", hmm::RE_HAN(), 22},        {"hmm::RE_SKIP", hmm::RE_SKIP(), 25},
    };
}

// Rewrites a pattern source into ICU syntax with the same meaning:
//   \u{XXXX} -> \x{XXXX}       (ICU spells braced code points with \x)
//   \s       -> \p{White_Space} (ICU documents its \s as [\t\n\f\r\p{Z}],
//                               without U+000B and U+0085; spelling the
//                               property out keeps the meaning fixed)
//   \d       -> \p{Nd}          (decimal digits of every script)
// Every other escape and character passes through unchanged. "." meaning
// "anything but a line feed" comes from compiling with UREGEX_UNIX_LINES.
std::string to_icu_syntax(std::string_view source) {
    std::string out;
    for (std::size_t i = 0; i < source.size(); ++i) {
        // A backslash that ends the source has no partner to read, so it is copied as it stands
        // and the lookup of the next character stays in range.
        if (source[i] != '\\' || i + 1 == source.size()) {
            out += source[i];
            continue;
        }
        // Consuming the escaped character together with its backslash keeps pairs aligned. In a
        // source of two backslashes followed by s, the second backslash is taken as the escaped
        // character, and the s is then copied as a plain letter instead of becoming a white space
        // class.
        const char escaped = source[++i];
        if (escaped == 'u' && i + 1 < source.size() && source[i + 1] == '{') {
            out += "\\x";
        } else if (escaped == 's') {
            out += "\\p{White_Space}";
        } else if (escaped == 'd') {
            out += "\\p{Nd}";
        } else {
            out += '\\';
            out += escaped;
        }
    }
    return out;
}

TEST(PatternSyntax, TranslationToIcu) {
    EXPECT_EQ(to_icu_syntax("([\\u{4E00}-\\u{9FD5}]+)"), "([\\x{4E00}-\\x{9FD5}]+)");
    EXPECT_EQ(to_icu_syntax("(\\r\\n|\\s)"), "(\\r\\n|\\p{White_Space})");
    EXPECT_EQ(to_icu_syntax("(?:.\\d+)?[\\._]"), "(?:.\\p{Nd}+)?[\\._]");
}

// A compiled ICU expression run over UTF-8 text, so that its native indices
// are byte offsets.
class IcuRegex {
public:
    // ICU calls do nothing once the status they are given holds a failure, so one check at the end
    // covers both opening the text and compiling the expression. On failure the handle is null and
    // error_ holds the reason.
    explicit IcuRegex(const std::string& pattern) {
        UErrorCode status = U_ZERO_ERROR;
        UParseError parse_error;
        UText* pattern_text = utext_openUTF8(nullptr, pattern.data(),
                                             static_cast<int64_t>(pattern.size()), &status);
        regex_ = uregex_openUText(pattern_text, UREGEX_UNIX_LINES, &parse_error, &status);
        utext_close(pattern_text);
        if (U_FAILURE(status)) {
            error_ = std::string(u_errorName(status)) + " at offset " +
                     std::to_string(parse_error.offset);
            regex_ = nullptr;
        }
    }
    ~IcuRegex() {
        if (regex_) uregex_close(regex_);
    }
    // The destructor closes the handle, so a copy would close it a second time. Declaring these
    // also leaves the class without implicit moves.
    IcuRegex(const IcuRegex&) = delete;
    IcuRegex& operator=(const IcuRegex&) = delete;

    // Has to be true before find_all() or find_from() is called, because run() hands the handle to
    // ICU without testing it. The tests assert it right after construction.
    bool ok() const { return regex_ != nullptr; }
    const std::string& error() const { return error_; }

    // Successive non-overlapping matches, each search resuming at the end of
    // the previous match.
    Matches find_all(std::string_view text) { return run(text, 0, false); }

    // The leftmost match starting at or after `from`, as a one-element list.
    Matches find_from(std::string_view text, std::size_t from) { return run(text, from, true); }

private:
    // Both public searches end up here. `from` and the returned pairs are byte offsets, since the
    // subject is opened as UTF-8, and so they compare directly with what Pattern::find reports.
    Matches run(std::string_view text, std::size_t from, bool first_only) {
        UErrorCode status = U_ZERO_ERROR;
        UText* subject = utext_openUTF8(nullptr, text.data(),
                                        static_cast<int64_t>(text.size()), &status);
        uregex_setUText(regex_, subject, &status);
        Matches found;
        // The first search is given its start explicitly; uregex_findNext then carries on from the
        // match before it, which is why only this call needs `from`.
        bool hit = uregex_find64(regex_, static_cast<int64_t>(from), &status);
        while (hit && U_SUCCESS(status)) {
            found.emplace_back(static_cast<std::size_t>(uregex_start64(regex_, 0, &status)),
                               static_cast<std::size_t>(uregex_end64(regex_, 0, &status)));
            if (first_only) break;
            hit = uregex_findNext(regex_, &status);
        }
        // An ICU error also ends the loop above, and without this check it would pass for a text
        // with no further matches.
        EXPECT_TRUE(U_SUCCESS(status)) << u_errorName(status);
        // Detach the subject before closing it.
        uregex_setText(regex_, u"", 0, &status);
        // The regex object lives on after this call and is reused for the next text, so it must
        // not be left pointing at a closed subject.
        utext_close(subject);
        return found;
    }

    URegularExpression* regex_ = nullptr;
    std::string error_;
};

// The counterpart of IcuRegex::find_all for the hand-written matchers. With hmm::RE_SKIP on
// "a\n5", the search from 0 gives (0,1), the one from 1 passes over the line feed and gives (2,3),
// and the one from 3 finds nothing and ends the loop.
Matches matcher_find_all(const Pattern& pattern, std::string_view text) {
    Matches found;
    Match m;
    std::size_t from = 0;
    while (from <= text.size() && pattern.find(text, from, m)) {
        found.emplace_back(m.start, m.end);
        // The match is recorded before this test, so an empty one still shows up as a difference
        // in the comparison with ICU.
        if (m.end <= from) break;  // an empty or backward match would loop forever
        from = m.end;
    }
    return found;
}

using morvik::testing::encode_utf8;

// The text as code points, e.g. "U+0061 U+000D", for failure messages.
std::string code_points(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte alone decides the length, so the text has to be UTF-8 with `i` on the
        // start of a character. U+4E2D is E4 B8 AD: length 3, lead bits 4, then 0x138 after the
        // second byte and 0x4E2D after the third.
        const std::size_t len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t cp = len == 1 ? b : len == 2 ? (b & 0x1F) : len == 3 ? (b & 0x0F) : (b & 0x07);
        // The second condition stops at the end of the text if the last sequence is cut short.
        for (std::size_t k = 1; k < len && i + k < text.size(); ++k) {
            cp = (cp << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        // The longest output is "U+", six hex digits, a space and the terminator, ten bytes in
        // all.
        char buf[16];
        std::snprintf(buf, sizeof buf, "U+%04X ", static_cast<unsigned>(cp));
        out += buf;
        i += len;
    }
    return out;
}

// Prints byte offsets, for example "[ (0,1) (2,3) ]", and "[ ]" for an empty list.
std::string describe(const Matches& matches) {
    std::string out = "[";
    for (const auto& [s, e] : matches) {
        out += " (" + std::to_string(s) + "," + std::to_string(e) + ")";
    }
    return out + " ]";
}

// Groups of characters to draw from. A group is picked first, then a member,
// so that rare classes show up as often as letters do.
const std::vector<std::vector<std::string>>& character_groups() {
    // Built once, on first use. Texts are drawn by index into these lists, so adding, removing or
    // reordering a member changes the generated texts even though the seed stays the same.
    static const std::vector<std::vector<std::string>> groups = [] {
        auto chars = [](std::initializer_list<char32_t> cps) {
            std::vector<std::string> g;
            for (char32_t cp : cps) g.push_back(encode_utf8(cp));
            return g;
        };
        std::vector<std::vector<std::string>> g;
        // The last four are the direct neighbours of a, z, A and Z, so a letter range that is off
        // by one shows up. The slash and the colon do the same for 0 and 9 in the next group.
        g.push_back(chars({'a', 'b', 'k', 'z', 'A', 'M', 'Z', '`', '{', '@', '['}));
        g.push_back(chars({'0', '1', '5', '9', '/', ':'}));
        g.push_back(chars({'+', '#', '&', '.', '_', '%', ',', '-', '!', '*', '$', '(', '\\'}));
        // White space, with \r\n pairs as one draw so that they are common.
        g.push_back(chars({' ', '\t', '\r', '\n', 0x0B, 0x0C, 0x85, 0xA0, 0x1680, 0x2000, 0x200A,
                           0x2028, 0x2029, 0x202F, 0x205F, 0x3000}));
        // Added twice to the 16 single characters, the pair makes up 2 of 18 members, or one draw
        // in nine from this group.
        g.back().push_back("\r\n");
        g.back().push_back("\r\n");
        // Neighbours of white space that are not white space.
        g.push_back(chars({0x08, 0x0E, 0x1F, 0x84, 0x86, 0x9F, 0x200B, 0x2027, 0x202A, 0x205E,
                           0x3001}));
        // Both sides of every ideograph range edge.
        g.push_back(chars({0x33FF, 0x3400, 0x4DBF, 0x4DC0, 0x4DFF, 0x4E00, 0x9FD5, 0x9FD6,
                           0x9FFF, 0xA000, 0xF8FF, 0xF900, 0xFAFF, 0xFB00, 0x1FFFF, 0x20000,
                           0x2A6DF, 0x2A6E0, 0x2A6FF, 0x2A700, 0x2B73F, 0x2B740, 0x2B81F,
                           0x2B820, 0x2CEAF, 0x2CEB0, 0x2EBEF, 0x2EBF0, 0x2F7FF, 0x2F800,
                           0x2FA1F, 0x2FA20}));
        // Common Han, kana, Hangul, CJK punctuation.
        g.push_back(chars({0x7684, 0x4E2D, 0x56FD, 0x2236, 0x6211, 0x4EEC, 0x3042, 0x30AB,
                           0xAC00, 0xD7A3, 0xFF0C, 0x3002}));
        // Decimal digits of other scripts, and numbers that are not Nd.
        g.push_back(chars({0xFF10, 0xFF15, 0xFF19, 0x0660, 0x0669, 0x0966, 0x1D7CE, 0x1D7FF,
                           0x11F50, 0xB2, 0x2460, 0x2160, 0xFF21}));
        // Everything else: replacement character, emoji, NUL, a combining mark.
        g.push_back(chars({0xFFFD, 0x1F600, 0x0000, 0x0301, 0xE9}));
        return g;
    }();
    return groups;
}

// splitmix64: small, deterministic, and the same on every platform.
class Prng {
public:
    explicit Prng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        // The state only advances by a fixed odd step, wrapping at 64 bits; the mixing below works
        // on a copy and never feeds back into it.
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. `n` must not be zero, so no character group may be empty.
    std::size_t below(std::size_t n) { return static_cast<std::size_t>(next() % n); }

private:
    std::uint64_t state_;
};

// `draws` counts group members, not bytes: one draw may be a four-byte character or a \r\n pair.
// Zero draws give an empty text.
std::string random_text(Prng& rng, std::size_t draws) {
    const auto& groups = character_groups();
    std::string text;
    // Each text favours one group, so long runs of one class occur too.
    const std::size_t favourite = rng.below(groups.size());
    for (std::size_t i = 0; i < draws; ++i) {
        // The favourite is chosen outright one time in three and can also come up in the even pick
        // among nine groups, so it gets 11/27 of the draws, about 41%, against 2/27 for each other
        // group.
        const auto& group = rng.below(3) == 0 ? groups[favourite] : groups[rng.below(groups.size())];
        text += group[rng.below(group.size())];
    }
    return text;
}

// Generated once and shared by the tests, so they all see the same texts in the same order,
// whichever test runs first.
const std::vector<std::string>& generated_texts() {
    static const std::vector<std::string> texts = [] {
        Prng rng(20240611);
        std::vector<std::string> t;
        // below(61) allows 0 to 60 draws, so empty texts can occur. The length is drawn before
        // random_text() starts using the generator, which keeps the sequence fixed.
        for (int i = 0; i < 2000; ++i) t.push_back(random_text(rng, rng.below(61)));
        for (int i = 0; i < 4; ++i) t.push_back(random_text(rng, 3000));
        return t;
    }();
    return texts;
}

TEST(PatternSource, LengthsAndIcuSyntax) {
    for (const NamedPattern& p : all_patterns()) {
        SCOPED_TRACE(p.name);
        // Pins the source length, so a pattern that gains or loses a character fails here even if
        // the generated texts do not reveal it.
        EXPECT_EQ(std::string_view(p.pattern.source()).size(), p.source_chars) << p.pattern.source();
        IcuRegex icu(to_icu_syntax(p.pattern.source()));
        EXPECT_TRUE(icu.ok()) << to_icu_syntax(p.pattern.source()) << ": " << icu.error();
    }
}

TEST(PatternsAgainstIcu, FindAllAndIsMatchOnGeneratedTexts) {
    for (const NamedPattern& p : all_patterns()) {
        SCOPED_TRACE(p.name);
        IcuRegex icu(to_icu_syntax(p.pattern.source()));
        // A fatal check, because find_all() needs a compiled expression. It leaves the whole test,
        // so the patterns after this one are not tried.
        ASSERT_TRUE(icu.ok()) << icu.error();
        int reported = 0;
        for (const std::string& text : generated_texts()) {
            const Matches expected = icu.find_all(text);
            const Matches actual = matcher_find_all(p.pattern, text);
            const bool is_match = p.pattern.is_match(text);
            // is_match is judged against ICU's list and not the matcher's own, so it can fail a
            // text on which the two lists agree.
            if (actual == expected && is_match == !expected.empty()) continue;
            ADD_FAILURE() << "text: " << code_points(text) << "\n  ICU:     " << describe(expected)
                          << "\n  matcher: " << describe(actual)
                          << "\n  is_match: " << is_match;
            // Caps the output at five texts per pattern; the outer loop still goes on to the next
            // pattern.
            if (++reported == 5) break;
        }
    }
}

// Pattern::find from any character boundary, not just from a previous
// match's end.
TEST(PatternsAgainstIcu, FindFromEveryCharacterBoundary) {
    for (const NamedPattern& p : all_patterns()) {
        SCOPED_TRACE(p.name);
        IcuRegex icu(to_icu_syntax(p.pattern.source()));
        ASSERT_TRUE(icu.ok()) << icu.error();
        int reported = 0;
        const auto& texts = generated_texts();
        // Every text is searched once per character boundary, which grows quickly with length. The
        // first 500 are all short ones; the 3000-draw texts sit at the end of the list.
        for (std::size_t t = 0; t < 500 && reported < 5; ++t) {
            const std::string& text = texts[t];
            // The end of the text is a valid start too, and both engines are asked about it.
            for (std::size_t from = 0; from <= text.size(); ++from) {
                // Skips continuation bytes, those of the form 10xxxxxx. For a text holding one
                // three-byte character, 0 and 3 are tried while 1 and 2 are not.
                if (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80) {
                    continue;
                }
                const Matches expected = icu.find_from(text, from);
                Matches actual;
                Match m;
                if (p.pattern.find(text, from, m)) actual.emplace_back(m.start, m.end);
                if (actual == expected) continue;
                ADD_FAILURE() << "text: " << code_points(text) << "\n  from byte " << from
                              << "\n  ICU:     " << describe(expected)
                              << "\n  matcher: " << describe(actual);
                ++reported;
                // Leaves this text after its first difference, so the five reports come from five
                // different texts.
                break;
            }
        }
    }
}

struct HandPicked {
    const char* name;
    const Pattern& pattern;
    std::string text;
    std::vector<std::string> matches;
};

TEST(PatternsHandPicked, MatchedSubstrings) {
    // Expected substrings are listed in match order. For "1.5.6" the first match ends at byte 3,
    // the dot there starts no match, and the search goes on to "6". In "a\r\nb#中" the carriage
    // return is matched but the line feed is not.
    const HandPicked cases[] = {
        {"RE_HAN_DEFAULT", RE_HAN_DEFAULT(), "我们abc，你好", {"我们abc", "你好"}},
        {"RE_HAN_DEFAULT", RE_HAN_DEFAULT(), "C++ & C# 1.5_x%", {"C++", "&", "C#", "1.5_x%"}},
        {"RE_SKIP_DEAFULT", RE_SKIP_DEAFULT(), " \r\n\t", {" ", "\r\n", "\t"}},
        {"RE_SKIP_DEAFULT", RE_SKIP_DEAFULT(), "\n\r\r\n", {"\n", "\r", "\r\n"}},
        {"RE_SKIP_DEAFULT", RE_SKIP_DEAFULT(), "a\u0085\u200B\v\u3000",
         {"\u0085", "\v", "\u3000"}},
        {"RE_HAN_CUT_ALL", RE_HAN_CUT_ALL(), "\u33FF\u3400\u4DBF\u4DC0\u4E00abc\U0002A6DF\U0002A6E0",
         {"\u3400\u4DBF", "\u4E00", "\U0002A6DF"}},
        {"RE_SKIP_CUT_ALL", RE_SKIP_CUT_ALL(), "abc, d+e", {",", " "}},
        {"RE_SKIP_CUT_ALL", RE_SKIP_CUT_ALL(), "a\r\nb#中", {"\r", "中"}},
        {"hmm::RE_HAN", hmm::RE_HAN(), "\u4DFF\u4E00\u9FD5\u9FD6的", {"\u4E00\u9FD5", "的"}},
        {"hmm::RE_SKIP", hmm::RE_SKIP(), "3.14%", {"3.14%"}},
        {"hmm::RE_SKIP", hmm::RE_SKIP(), "3_5", {"3_5"}},
        {"hmm::RE_SKIP", hmm::RE_SKIP(), "7,2", {"7,2"}},
        {"hmm::RE_SKIP", hmm::RE_SKIP(), "a\n5", {"a", "5"}},
        {"hmm::RE_SKIP", hmm::RE_SKIP(), "1.5.6", {"1.5", "6"}},
        {"hmm::RE_SKIP", hmm::RE_SKIP(), "x中\uFF11\uFF12%y", {"x中\uFF11\uFF12%", "y"}},
        {"hmm::RE_SKIP", hmm::RE_SKIP(), "v2.x%", {"v2", "x%"}},
    };
    for (const HandPicked& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + code_points(c.text));
        std::vector<std::string> found;
        for (const auto& [s, e] : matcher_find_all(c.pattern, c.text)) {
            found.push_back(c.text.substr(s, e - s));
        }
        EXPECT_EQ(found, c.matches);
        EXPECT_EQ(c.pattern.is_match(c.text), !c.matches.empty());
    }
}

// Each proper item covers at least one byte, so a correct split has at most text.size() items. The
// loop gives up at one more than that, and a splitter that never finishes then fails the
// comparison instead of hanging the test.
std::vector<SplitState> split_all(const Pattern& pattern, std::string_view text) {
    SplitMatches split(pattern, text);
    std::vector<SplitState> items;
    SplitState item;
    while (items.size() <= text.size() && split.next(item)) items.push_back(item);
    return items;
}

TEST(SplitMatches, CoversTextWithMatchesAndNonEmptyGaps) {
    for (const NamedPattern& p : all_patterns()) {
        SCOPED_TRACE(p.name);
        int reported = 0;
        for (const std::string& text : generated_texts()) {
            if (reported == 5) break;
            const std::vector<SplitState> items = split_all(p.pattern, text);
            Matches matched;
            std::size_t pos = 0;
            bool ok = true;
            for (std::size_t i = 0; i < items.size(); ++i) {
                const SplitState& it = items[i];
                // `pos` is where the previous item ended. Requiring each item to start there rules
                // out holes and overlaps, and the text check ties the item's content to its
                // offsets.
                ok = ok && it.start == pos && it.end > it.start &&
                     it.text == std::string_view(text).substr(it.start, it.end - it.start);
                if (it.kind == SplitState::Matched) {
                    matched.emplace_back(it.start, it.end);
                } else {
                    // Two unmatched items in a row mean that one gap was split in two. Matched
                    // items may touch, as successive matches can.
                    ok = ok && !(i > 0 && items[i - 1].kind == SplitState::Unmatched);
                }
                pos = it.end;
            }
            // Checking the end position catches a lost tail. The matched items must also be
            // exactly the matches found by searching directly; an empty text passes with no items.
            ok = ok && pos == text.size() && matched == matcher_find_all(p.pattern, text);
            // A second splitter is run to its end to check that next() keeps returning false on
            // repeated calls, which split_all() cannot show because it stops at the first false.
            SplitMatches split(p.pattern, text);
            SplitState item;
            for (std::size_t i = 0; i < items.size(); ++i) split.next(item);
            ok = ok && !split.next(item) && !split.next(item);
            if (ok) continue;
            // Built only for a failing text. Splitting "a\r\nb" with RE_SKIP_CUT_ALL would print
            // U(0,1) M(1,2) U(2,4).
            std::string listing;
            for (const SplitState& it : items) {
                listing += (it.kind == SplitState::Matched ? " M(" : " U(") +
                           std::to_string(it.start) + "," + std::to_string(it.end) + ")";
            }
            ADD_FAILURE() << "text: " << code_points(text) << "\n  items:" << listing;
            ++reported;
        }
    }
}

TEST(SplitMatches, Examples) {
    using K = SplitState::Kind;
    struct Case {
        const char* name;
        const Pattern& pattern;
        std::string text;
        std::vector<std::pair<K, std::string>> items;
    };
    // In the first case the items span bytes 0 to 9, 9 to 12 and 12 to 18. In the third, the
    // unmatched line feed and the b after it come out as one item. Empty texts give no items at
    // all, not one empty gap.
    const Case cases[] = {
        {"RE_HAN_DEFAULT",
         RE_HAN_DEFAULT(),
         "我们abc，你好",
         {{K::Matched, "我们abc"}, {K::Unmatched, "，"}, {K::Matched, "你好"}}},
        {"RE_HAN_CUT_ALL", RE_HAN_CUT_ALL(), "我们abc", {{K::Matched, "我们"}, {K::Unmatched, "abc"}}},
        {"RE_SKIP_CUT_ALL",
         RE_SKIP_CUT_ALL(),
         "a\r\nb",
         {{K::Unmatched, "a"}, {K::Matched, "\r"}, {K::Unmatched, "\nb"}}},
        {"RE_HAN_DEFAULT", RE_HAN_DEFAULT(), "", {}},
        {"RE_SKIP_DEAFULT", RE_SKIP_DEAFULT(), "", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " on " + code_points(c.text));
        std::vector<std::pair<K, std::string>> got;
        for (const SplitState& it : split_all(c.pattern, c.text)) {
            got.emplace_back(it.kind, std::string(it.text));
        }
        EXPECT_EQ(got, c.items);
    }
}

}  // namespace
}  // namespace morvik
