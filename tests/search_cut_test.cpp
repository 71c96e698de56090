// The search cut and tokenize: the sub-word rule and the character offsets
// of tokens.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/text/utf8.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::Token;
using morvik::TokenizeMode;
using morvik::testing::dict_from;
using morvik::testing::strings;
using Words = std::vector<std::string>;

namespace {

// A token as a comparable value: (word, start, end).
using Span = std::tuple<std::string, std::uint64_t, std::uint64_t>;
using Spans = std::vector<Span>;

Spans spans(const std::vector<Token>& tokens) {
    Spans out;
    for (const Token& t : tokens) out.emplace_back(std::string(t.word), t.start, t.end);
    return out;
}

Words words_of(const std::vector<Token>& tokens) {
    Words out;
    for (const Token& t : tokens) out.emplace_back(t.word);
    return out;
}

// Ten characters cut as five words, so that what follows starts at
// character 10.
constexpr const char* kTenChars = "我们我们我们我们我们";

// A: 中 B: 华 C: 人 D: 民. AB, CD and ABC are words, BC and BCD are not;
// ABCD is frequent enough for the precise cut to keep it whole.
const char* const kAbcdDict =
    "我们 100\n中华 1\n人民 1\n中华人 1\n中华人民 100000\n";

}  // namespace

TEST(SearchCut, SubWordRule) {
    struct Case {
        const char* name;
        const char* dict;
        const char* text;
        Words words;
    };
    const Case cases[] = {
        {"empty sentence", "中国 1\n", "", {}},
        {"a two-character word stays alone though its characters are words",
         "中 1\n国 1\n中国 100\n", "中国", {"中国"}},
        {"ABCD: two-character pieces, then three-character ones, then the word",
         kAbcdDict, "中华人民", {"中华", "人民", "中华人", "中华人民"}},
        {"ABC with AB and BC", "清华 1\n华大 1\n清华大 1000\n", "清华大", {"清华", "华大", "清华大"}},
        {"a three-character word is not a piece of itself",
         "清华大 1000\n", "清华大", {"清华大"}},
        {"single characters are never pieces",
         "清 1\n华 1\n大 1\n清华大 1000\n", "清华大", {"清华大"}},
        {"the last pieces of a word are looked up too",
         "甲乙丙丁戊 1000\n丁戊 1\n丙丁戊 1\n", "甲乙丙丁戊", {"丁戊", "丙丁戊", "甲乙丙丁戊"}},
        {"a word of frequency 0 counts as a piece", "北京 0\n北京人 10\n", "北京人", {"北京", "北京人"}},
        {"each word of the cut in turn", "清华 1\n清华大学 10\n大学 1\n北京 5\n",
         "北京清华大学", {"北京", "清华", "大学", "清华大学"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Morvik m = dict_from(c.dict);
        for (bool hmm : {false, true}) {
            EXPECT_EQ(strings(m.cut_for_search(c.text, hmm)), c.words) << "hmm=" << hmm;
        }
    }
}

TEST(SearchCut, TokenOffsets) {
    struct Case {
        const char* name;
        const char* dict;
        std::string text;
        TokenizeMode mode;
        Spans tokens;
    };
    const std::string abcd_at_10 = std::string(kTenChars) + "中华人民";
    const std::vector<Case> cases = {
        {"empty, default", "中国 1\n", "", TokenizeMode::Default, {}},
        {"empty, search", "中国 1\n", "", TokenizeMode::Search, {}},
        {"offsets count characters, not bytes", "中国 1\n", "中国abc", TokenizeMode::Default,
         {{"中国", 0, 2}, {"abc", 2, 5}}},
        {"a supplementary-plane character counts as one", "中国 1\n", "😀中国", TokenizeMode::Default,
         {{"😀", 0, 1}, {"中国", 1, 3}}},
        {"U+FFFD counts as one", "中国 1\n", "\xEF\xBF\xBD中国", TokenizeMode::Default,
         {{"\xEF\xBF\xBD", 0, 1}, {"中国", 1, 3}}},
        {"ABCD at character 10, search", kAbcdDict, abcd_at_10, TokenizeMode::Search,
         {{"我们", 0, 2}, {"我们", 2, 4}, {"我们", 4, 6}, {"我们", 6, 8}, {"我们", 8, 10},
          {"中华", 10, 12}, {"人民", 12, 14}, {"中华人", 10, 13}, {"中华人民", 10, 14}}},
        {"ABCD at character 10, default", kAbcdDict, abcd_at_10, TokenizeMode::Default,
         {{"我们", 0, 2}, {"我们", 2, 4}, {"我们", 4, 6}, {"我们", 6, 8}, {"我们", 8, 10},
          {"中华人民", 10, 14}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Morvik m = dict_from(c.dict);
        EXPECT_EQ(spans(m.tokenize(c.text, c.mode, false)), c.tokens);
    }
}

// Whatever the text: default tokens are the precise cut with contiguous
// offsets; search tokens are the search cut; every token is a view into the
// sentence at the characters its offsets name.
TEST(SearchCut, TokensMatchTheCutsAndTheirOffsets) {
    const Morvik m = dict_from(
        "中国 10\n中国人 5\n国人 3\n人民 8\n中国人民 20\n大学 6\n学生 7\n大学生 9\nab 2\n"
        "\U00020000\U00020001 4\n");
    const std::vector<std::string> pool = {
        "中", "国", "人", "民", "大", "学", "生", "a", "b", "3", ".", " ", "\r\n", "，",
        "\U00020000", "\U00020001", "😀", "\xEF\xBF\xBD", std::string(1, '\0'),
    };
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        std::string text;
        const int len = static_cast<int>(rng() % 30);
        for (int k = 0; k < len; ++k) text += pool[rng() % pool.size()];
        // Byte offset of every character, and the text's length at the end.
        std::vector<std::size_t> char_at;
        for (std::size_t pos = 0; pos < text.size();) {
            char_at.push_back(pos);
            pos += morvik::utf8::char_len(static_cast<unsigned char>(text[pos]));
        }
        char_at.push_back(text.size());

        for (bool hmm : {false, true}) {
            SCOPED_TRACE(testing::Message() << "text=" << text << " hmm=" << hmm);
            const auto defaults = m.tokenize(text, TokenizeMode::Default, hmm);
            ASSERT_EQ(words_of(defaults), strings(m.cut(text, hmm)));
            std::uint64_t next = 0;
            for (const Token& t : defaults) {
                ASSERT_EQ(t.start, next);
                next = t.end;
            }
            ASSERT_EQ(next, char_at.size() - 1);

            const auto search = m.tokenize(text, TokenizeMode::Search, hmm);
            ASSERT_EQ(words_of(search), strings(m.cut_for_search(text, hmm)));
            for (const Token& t : search) {
                ASSERT_LT(t.start, t.end);
                ASSERT_LT(t.end, char_at.size());
                ASSERT_EQ(t.word.data(), text.data() + char_at[t.start]);
                ASSERT_EQ(t.word.size(), char_at[t.end] - char_at[t.start]);
            }
        }
    }
}
