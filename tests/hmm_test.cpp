// The HMM segmenter: pass-through text, decoded Han runs, the tie rules,
// lent buffers and the emission tables.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/hmm.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::testing::joined;
using morvik::testing::strings;
namespace hmm = morvik::hmm;

namespace {

std::vector<std::string> hmm_cut(std::string_view text) {
    std::vector<std::string_view> words;
    hmm::cut(text, words);
    return strings(words);
}

// A text and the words it must give.
struct Case {
    const char* text;
    std::vector<std::string> words;
};

}  // namespace

TEST(Hmm, PassThroughCases) {
    const Case cases[] = {
        {"", {}},
        {"中", {"中"}},
        {"3.14%", {"3.14%"}},
        {"3_5", {"3_5"}},
        {"7,2", {"7,2"}},
        {"abc，def", {"abc", "，", "def"}},
        {"㐀㐁", {"㐀㐁"}},           // outside U+4E00..U+9FD5: not Han here
        {"a\n5", {"a", "\n", "5"}},   // "." never takes a line feed
        {"x٣", {"x", "٣"}},           // "." needs a digit after it
        {"x.٣", {"x.٣"}},             // \d is any decimal digit
        {"！？", {"！？"}},            // a run outside both patterns stays whole
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hmm_cut(c.text), c.words);
    }
}

TEST(Hmm, HanRunsDecodeIntoWordsThatCoverThem) {
    for (std::string_view text : {"中文", "我们在北京大学学习", "鼖鼗鼘", "中文abc", "的的的的的的"}) {
        SCOPED_TRACE(std::string(text));
        std::vector<std::string_view> words;
        hmm::cut(text, words);
        EXPECT_EQ(joined(words), text);
        for (auto w : words) EXPECT_FALSE(w.empty());
    }
    const auto mixed = hmm_cut("中文abc");
    EXPECT_EQ(mixed.back(), "abc");
}

// Characters that no emission table holds leave every score a multiple of
// m = MIN_PROB: the ordinary log-probabilities of the model vanish beside
// it (|m| is 10^100 times larger), so only the tie rules decide. With X, Y,
// Z, W such characters:
//   position 0: B = S = m (start + emission), E = M = 2m.
//   position 1: B via E 3m, via S 2m: S.  M via M 3m, via B 2m: B.
//               E via B 2m, via M 3m: B.  S via S 2m, via E 3m: S.
//               All four score 2m.
//   position 2 and later: each state's two candidates score the same, the
//               larger state index wins: B from S, M from M, E from M,
//               S from S.
//   last position: E and S score the same, and S wins.
// Back from the final S every predecessor is S: one word per character.
// Ties won by the smaller index would end S from E from B: XY, Z; a final
// E that won its tie would make one word of two or three characters.
TEST(Hmm, CharactersNoTableHoldsDecodeByTheTieRules) {
    const char32_t missing[] = {0x9FD0, 0x9FD1, 0x9FD5, 0x9FB0};
    for (char32_t c : missing) {
        for (double p : hmm::emit_row(c).p) {
            ASSERT_EQ(p, hmm::MIN_PROB) << "U+" << std::hex << unsigned(c)
                                        << " has an emission now: pick another character";
        }
    }
    ASSERT_EQ(hmm::MIN_PROB + -0.26268660809250016, hmm::MIN_PROB);  // absorbed
    const Morvik no_words = Morvik::empty();
    const Case cases[] = {
        {"\u9FD0", {"\u9FD0"}},
        {"\u9FD0\u9FD1", {"\u9FD0", "\u9FD1"}},
        {"\u9FD0\u9FD1\u9FD5", {"\u9FD0", "\u9FD1", "\u9FD5"}},
        {"\u9FD5\u9FD5\u9FB0\u9FD0", {"\u9FD5", "\u9FD5", "\u9FB0", "\u9FD0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hmm_cut(c.text), c.words);
        EXPECT_EQ(strings(no_words.cut(c.text, true)), c.words);
    }
}

// A Han run ends at the first character outside U+4E00..U+9FD5, whatever
// its length in bytes; the text between runs goes to RE_SKIP. Runs of more
// than one character are of characters no table holds, which the tie
// rules cut into single characters (above). Every text is of block
// characters, so that the precise cut without dictionary words hands the
// whole of it to the HMM.
TEST(Hmm, HanRunsEndAtEveryOtherCharacter) {
    const Morvik no_words = Morvik::empty();
    const Case cases[] = {
        {"\u9FD0", {"\u9FD0"}},
        {"a\u9FD0", {"a", "\u9FD0"}},
        {"\u9FD0a", {"\u9FD0", "a"}},
        {"\u9FD0a\u9FD1", {"\u9FD0", "a", "\u9FD1"}},
        {"\u9FD0\u9FD1x\u9FD5\u9FD0", {"\u9FD0", "\u9FD1", "x", "\u9FD5", "\u9FD0"}},
        {"1.5\u9FD0%", {"1.5", "\u9FD0", "%"}},
        {"ab+\u9FD0", {"ab", "+", "\u9FD0"}},
        {"+#&._%", {"+#&._%"}},
        {"\u4DFF\u4E00", {"\u4DFF", "\u4E00"}},                 // E4 B7 BF, E4 B8 80
        {"\u9FD5\u9FD6", {"\u9FD5", "\u9FD6"}},                 // E9 BF 95, E9 BF 96
        {"\u9FD0\uF900\u9FD1", {"\u9FD0", "\uF900", "\u9FD1"}},
        {"\u9FD0\U00020000\U00020001\u9FD1", {"\u9FD0", "\U00020000\U00020001", "\u9FD1"}},
        {"\U0002A700x1", {"\U0002A700", "x1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hmm_cut(c.text), c.words);
        EXPECT_EQ(strings(no_words.cut(c.text, true)), c.words);
    }
}

TEST(Hmm, LentBuffersGiveTheSameWords) {
    const std::string text = "小明硕士毕业于中国科学院计算所后在日本京都大学深造abc12.5%中文";
    std::vector<std::string_view> fresh;
    hmm::cut(text, fresh);

    hmm::Buffers empty;
    std::vector<std::string_view> with_empty;
    hmm::cut_with_allocated_memory(text, with_empty, empty);
    EXPECT_EQ(with_empty, fresh);
    EXPECT_TRUE(empty.prev_states.empty());

    // Whatever a lent buffer holds does not matter.
    hmm::Buffers large;
    large.prev_states.assign(1000, 0xFF);
    std::vector<std::string_view> with_large;
    hmm::cut_with_allocated_memory(text, with_large, large);
    EXPECT_EQ(with_large, fresh);
    // Reused buffers keep giving the same result.
    std::vector<std::string_view> again;
    hmm::cut_with_allocated_memory(text, again, large);
    EXPECT_EQ(again, fresh);
}

TEST(Hmm, EmissionTablesHoldTheirCharacters) {
    // The most common character is most probable as a word of its own.
    const hmm::EmitRow& de = hmm::emit_row(U'的');
    for (int y : {hmm::B, hmm::E, hmm::M}) EXPECT_LT(de.p[y], de.p[hmm::S]);
    EXPECT_EQ(hmm::emit_row(U'a').p[hmm::B], hmm::MIN_PROB);
    for (std::size_t i = 1; i < hmm::EMIT_COUNT; ++i) ASSERT_LT(hmm::EMIT_KEYS[i - 1], hmm::EMIT_KEYS[i]);
}

TEST(Hmm, DirectIndexGivesTheRowOfEveryHanCodePoint) {
    // Every code point of the directly indexed block: its own row when the
    // tables have it, the all-MIN_PROB row otherwise; outside the block the
    // sorted keys still answer.
    std::size_t k = 0;
    for (char32_t cp = hmm::EMIT_DIRECT_FIRST; cp <= hmm::EMIT_DIRECT_LAST; ++cp) {
        while (k < hmm::EMIT_COUNT && hmm::EMIT_KEYS[k] < cp) ++k;
        const hmm::EmitRow& row = hmm::emit_row(cp);
        if (k < hmm::EMIT_COUNT && hmm::EMIT_KEYS[k] == cp) {
            ASSERT_EQ(&row, &hmm::EMIT_ROWS[k]) << std::hex << static_cast<std::uint32_t>(cp);
        } else {
            for (int y = 0; y < 4; ++y) ASSERT_EQ(row.p[y], hmm::MIN_PROB) << std::hex << static_cast<std::uint32_t>(cp);
        }
    }
    for (std::size_t i = 0; i < hmm::EMIT_COUNT; ++i) {
        if (hmm::EMIT_KEYS[i] < hmm::EMIT_DIRECT_FIRST || hmm::EMIT_KEYS[i] > hmm::EMIT_DIRECT_LAST) {
            ASSERT_EQ(&hmm::emit_row(hmm::EMIT_KEYS[i]), &hmm::EMIT_ROWS[i]);
        }
    }
}
