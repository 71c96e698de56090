// Part-of-speech tagging, and the frequency suggestion built on the cut.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/text/word_class.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::Tag;
using morvik::testing::dict_from;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs pairs(const std::vector<Tag>& tags) {
    Pairs out;
    for (const Tag& t : tags) out.emplace_back(t.word, t.tag);
    return out;
}

constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

}  // namespace

TEST(Tagging, WordClassOfWordsMissingFromTheDictionary) {
    const std::pair<const char*, const char*> cases[] = {
        {"2020", "m"}, {"3.14", "m"}, {"1个", "m"}, {"１２", "x"},
        {"abc", "eng"}, {"iPhone6", "eng"}, {"a1", "eng"},
        {"杭研", "x"}, {"，", "x"}, {" ", "x"}, {"", "x"},
        // One character, of each length, and characters before digits.
        {"1", "m"}, {"é", "x"}, {"𠀀", "x"}, {"é1", "m"}, {"，a", "eng"}, {"𠀀7", "m"},
    };
    for (const auto& [word, tag] : cases) EXPECT_EQ(morvik::word_class_tag(word), tag) << word;
}

TEST(Tagging, DictionaryTagsAndClassesInCutOrder) {
    const Morvik m = dict_from("北京 10 ns\n大学 5\n2021 3 t\n网易 10 nz\n");
    struct Case {
        const char* name;
        const char* text;
        bool hmm;
        Pairs tags;
    };
    const Case cases[] = {
        {"empty sentence", "", true, {}},
        {"record tag, and an empty record tag stays empty", "北京大学", false,
         {{"北京", "ns"}, {"大学", ""}}},
        {"a digits-only dictionary word keeps its record's tag", "2021", false, {{"2021", "t"}}},
        {"numbers", "2020", false, {{"2020", "m"}}},
        {"a decimal number joined by the HMM", "3.14", true, {{"3.14", "m"}}},
        {"Latin words", "abc iPhone6", false, {{"abc", "eng"}, {" ", "x"}, {"iPhone6", "eng"}}},
        {"a Chinese word found by the HMM and punctuation", "网易杭研，", true,
         {{"网易", "nz"}, {"杭研", "x"}, {"，", "x"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairs(m.tag(c.text, c.hmm)), c.tags);
    }
}

TEST(Tagging, TagsAreViewsIntoTheSentenceAndTheRecords) {
    const Morvik m = dict_from("北京 10 ns\n");
    const std::string text = "北京abc";
    const auto tags = m.tag(text, true);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].word.data(), text.data());
    EXPECT_EQ(tags[0].tag.data(), m.record(*m.lookup("北京")).tag.data());
    // A class tag is the library's constant text; which copy of a string
    // literal a translation unit sees is the compiler's choice (sanitizer
    // builds keep one per unit), so only its value is checked.
    EXPECT_EQ(tags[1].tag, morvik::kTagLatin);
}

TEST(SuggestFreq, ArithmeticOfTheCutWithoutHmm) {
    // 中国 loses to 中 + 国 now: total 201, x = 201 * (100/201)^2 = 49.75...
    const Morvik split = dict_from("中国 1\n中 100\n国 100\n");
    EXPECT_EQ(split.suggest_freq("中国"), 50u);

    // Two unknown characters with total T > 1: x = 1/T, e = 0, result 1.
    // The HMM would join 杭研 (x = 1, result 2), but it plays no part.
    const Morvik m = dict_from("网易 10\n大厦 10\n");
    ASSERT_EQ(morvik::testing::strings(m.cut("杭研", true)), std::vector<std::string>{"杭研"});
    EXPECT_EQ(m.suggest_freq("杭研"), 1u);
}

TEST(SuggestFreq, NeverLowersAPresentFrequency) {
    const Morvik m = dict_from("中国 1000\n中 100\n国 100\n人 7\n中国人 2\n国人 0\n");
    for (const auto* word : {"中国", "中", "国", "人", "中国人", "国人"}) {
        const std::uint64_t freq = m.record(*m.lookup(word)).freq;
        const std::uint64_t suggested = m.suggest_freq(word);
        EXPECT_GE(suggested, freq) << word;
        EXPECT_GE(suggested, 1u) << word;
    }
}

// x is NaN when total is 0: e counts as 0. x of 2^64 or more, infinity
// included, gives the largest value.
TEST(SuggestFreq, EstimatesOutsideTheIntegers) {
    const std::string half = "9223372036854775808";  // 2^63
    // Total 0 after wrapping, with a word of frequency 2^63 in it.
    const Morvik wrapped_to_zero = dict_from("甲 " + half + "\n乙 " + half + "\n");
    ASSERT_EQ(wrapped_to_zero.total(), 0u);
    // Total 2 after wrapping; the pieces are far more frequent than total.
    const Morvik wrapped_to_two = dict_from("甲 " + half + "\n乙 " + half + "\n丙 2\n");
    ASSERT_EQ(wrapped_to_two.total(), 2u);
    std::string eighteen_pieces;
    for (int i = 0; i < 9; ++i) eighteen_pieces += "甲乙";

    struct Case {
        const char* name;
        const Morvik& m;
        std::string segment;
        std::uint64_t expected;
    };
    const Morvik empty = Morvik::empty();
    const Morvik zero_freq = dict_from("甲 0\n");
    const Case cases[] = {
        {"NaN, unknown segment", empty, "中国", 1},
        {"NaN, empty segment of an empty segmenter", empty, "", 1},
        {"NaN, present frequency above 1", wrapped_to_zero, "甲", std::uint64_t{1} << 63},
        {"NaN, present frequency 0", zero_freq, "甲", 1},
        {"x = 2^125", wrapped_to_two, "甲乙", kMax},
        {"x infinite", wrapped_to_two, eighteen_pieces, kMax},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.m.suggest_freq(c.segment), c.expected);
    }
}
