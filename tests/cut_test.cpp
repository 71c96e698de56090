// The precise and full cuts: text between blocks, dictionary routes, HMM
// runs and a segmenter without words.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.hpp"

using morvik::Morvik;
using morvik::testing::dict_from;
using morvik::testing::joined;
using morvik::testing::strings;
using Words = std::vector<std::string>;

namespace {

// NoHmm and Hmm both run the precise cut and differ only in the flag passed to it; All runs the
// full cut, whose call takes no HMM flag.
enum class Mode { NoHmm, Hmm, All };

Words cut(const Morvik& m, std::string_view text, Mode mode) {
    switch (mode) {
        case Mode::NoHmm: return strings(m.cut(text, false));
        case Mode::Hmm: return strings(m.cut(text, true));
        case Mode::All: return strings(m.cut_all(text));
    }
    // Reached only if a value outside the three enumerators is passed; each case above returns.
    return {};
}

// The text is a std::string rather than a C string so that a row can hold a zero byte, its length
// given explicitly.
struct Case {
    const char* name;
    Mode mode;
    std::string text;
    Words words;
};

// Uses EXPECT, not ASSERT, so a failing row is reported under its name and the remaining rows
// still run.
void run_cases(const Morvik& m, const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cut(m, c.text, c.mode), c.words);
    }
}

}  // namespace

// The two modes split the same text differently: "a\r\nb" gives "a", "\r\n", "b" in the precise
// cut but "a", "\r", "\nb" in the full one. Expected words must therefore be worked out per mode.
TEST(Cut, SkipTextAndRunsWithADictionaryOfOtherWords) {
    const Morvik m = dict_from("中国 10\n");
    run_cases(m, {
        {"empty precise", Mode::NoHmm, "", {}},
        {"empty full", Mode::All, "", {}},
        {"punctuation", Mode::NoHmm, "，。", {"，", "。"}},
        {"two spaces", Mode::Hmm, "  ", {" ", " "}},
        {"CR LF is one word", Mode::NoHmm, "a\r\nb", {"a", "\r\n", "b"}},
        {"lone CR", Mode::NoHmm, "\r\r", {"\r", "\r"}},
        {"tab between words", Mode::NoHmm, "中国\t中国", {"中国", "\t", "中国"}},
        {"ideographic space", Mode::NoHmm, "中国\u3000中国", {"中国", "\u3000", "中国"}},
        {"kana", Mode::Hmm, "かな", {"か", "な"}},
        {"a+b", Mode::NoHmm, "a+b", {"a", "+", "b"}},
        {"letters and digits join", Mode::NoHmm, "abc123", {"abc123"}},
        {"letters and digits via HMM", Mode::Hmm, "abc123", {"abc123"}},
        {"3.14 without HMM", Mode::NoHmm, "3.14", {"3", ".", "14"}},
        {"3.14 with HMM", Mode::Hmm, "3.14", {"3.14"}},
        {"zero byte", Mode::NoHmm, std::string("a\0b", 3), {"a", std::string(1, '\0'), "b"}},
        {"full: hello world", Mode::All, "hello world", {"hello", " ", "world"}},
        {"full: a, b", Mode::All, "a, b", {"a", ",", " ", "b"}},
        {"full: line feed joins", Mode::All, "a\nb", {"a\nb"}},
        {"full: unknown Han yields nothing", Mode::All, "甲乙丙", {}},
        {"full: CR is its own word", Mode::All, "a\r\nb", {"a", "\r", "\nb"}},
    });
}

// Order matters in the comparison: words come by start position, shorter first. For 中国人 that is 中,
// 中国, 中国人 from the first character, then 国, then 人.
TEST(Cut, FullModeListsEveryWordAtEveryStart) {
    const Morvik m = dict_from("中 1\n中国 1\n中国人 1\n国 1\n人 1\n");
    run_cases(m, {
        {"nested words", Mode::All, "中国人", {"中", "中国", "中国人", "国", "人"}},
        {"word without its start char", Mode::All, "甲中国", {"中", "中国", "国"}},
    });
    // The HMM flag plays no part in full mode.
    std::vector<std::string_view> with_hmm, without;
    // The sinks collect string_views, not copies; the text is a literal, so its bytes outlive the
    // comparison below.
    morvik::AppendTo<std::string_view> append_with{with_hmm}, append_without{without};
    morvik::WordSink with_sink(append_with), without_sink(append_without);
    m.cut_to("中国人abc", true, true, with_sink);
    m.cut_to("中国人abc", true, false, without_sink);
    EXPECT_EQ(strings(with_hmm), strings(without));
}

// 清华大学 can also be cut as 清华 and 大学, with frequencies 10 and 20 against 40; the single longer word
// must win.
TEST(Cut, PreciseModeFollowsTheRoute) {
    const Morvik m = dict_from("我 20\n来到 30\n北京 50\n清华 10\n清华大学 40\n大学 20\n");
    run_cases(m, {
        {"dictionary words", Mode::NoHmm, "我来到北京清华大学", {"我", "来到", "北京", "清华大学"}},
        {"mixed scripts", Mode::NoHmm, "我abc北京", {"我", "abc", "北京"}},
    });
}

TEST(Cut, HmmRunsAndTheirExceptions) {
    // 甲乙 is a word, but the route prefers 甲 and 乙 alone: such a run is
    // emitted one character per word, never handed to the HMM.
    const Morvik m = dict_from("甲 1000\n乙 1000\n甲乙 1\n北京 10\n");
    // The parentheses around Words keep the preprocessor from splitting the braced list at its
    // commas into extra macro arguments.
    EXPECT_EQ(cut(m, "甲乙", Mode::Hmm), (Words{"甲", "乙"}));
    // A run of one character is emitted as it is.
    EXPECT_EQ(cut(m, "北京丙北京", Mode::Hmm), (Words{"北京", "丙", "北京"}));
    // A longer unknown run goes to the HMM; its words cover the run.
    const auto words = m.cut("北京丙丁戊己北京", true);
    // Where the HMM splits the run is deliberately not pinned; only that no text is lost and that
    // the run does not swallow the dictionary words on either side.
    EXPECT_EQ(joined(words), "北京丙丁戊己北京");
    EXPECT_EQ(words.front(), "北京");
    EXPECT_EQ(words.back(), "北京");
}

TEST(Cut, EmptySegmenterCutsEveryCharacterAlone) {
    const Morvik m = Morvik::empty();
    EXPECT_EQ(cut(m, "甲乙丙", Mode::NoHmm), (Words{"甲", "乙", "丙"}));
    EXPECT_EQ(cut(m, "甲乙丙", Mode::All), Words{});
}

// Whatever the text, the words of a precise cut are non-empty and joined
// give back the text.
TEST(Cut, PreciseWordsJoinToTheSentence) {
    // Single-character pieces form these words by chance, and "ab" and "3.1" let dictionary words
    // arise from letters, digits and a point too.
    const Morvik m = dict_from("中国 10\n中国人 5\n人民 8\n大学 6\n学生 7\nab 2\n3.1 1\n");
    const std::vector<std::string> pool = {
        "中", "国", "人", "民", "大", "学", "生", "a", "b", "3", ".", "1", "%", "+", "#", "_",
        " ", "\t", "\r", "\n", "\r\n", "\u3000", "\u0085", "\u00a0", "，", "。", "か", "한",
        "\U00020000", "\U0002A6DF", "㐀", "\u9FD5", "\u9FFF", "٣", "１", "\xEF\xBF\xBD",
        std::string(1, '\0'), "😀",
    };
    // The standard fixes the output of mt19937 for a given seed, and plain remainders are used
    // instead of a distribution, so the same texts are made on every platform.
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        std::string text;
        // From 0 to 39 pieces, so empty texts occur as well.
        const int len = static_cast<int>(rng() % 40);
        for (int k = 0; k < len; ++k) text += pool[rng() % pool.size()];
        for (bool hmm : {false, true}) {
            const auto words = m.cut(text, hmm);
            ASSERT_EQ(joined(words), text) << "hmm=" << hmm;
            for (auto w : words) ASSERT_FALSE(w.empty());
        }
        // The full cut gets no join check: it lists overlapping words and leaves out unknown Han
        // characters, so its words need not add up to the text.
        for (auto w : m.cut_all(text)) ASSERT_FALSE(w.empty());
    }
}
