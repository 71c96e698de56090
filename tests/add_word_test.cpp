// Adding words at run time: new words and updates, tags, frequency zero,
// the longest word length and the total.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <span>
#include <variant>
#include <string>
#include <vector>

#include "test_support.hpp"
#include "words_in_turns.hpp"

using morvik::Morvik;
using morvik::testing::dict_from;
using morvik::testing::strings;
using Words = std::vector<std::string>;

namespace {

morvik::Record record_of(const Morvik& m, std::string_view word) {
    return m.record(*m.lookup(word));
}

}  // namespace

TEST(AddWord, NewWordThenUpdateOfTheSameWord) {
    Morvik m = dict_from("北京 10 ns\n");
    const std::uint64_t total = m.total();
    const std::size_t records = m.record_count();

    EXPECT_EQ(m.add_word("清华大学", 5, std::nullopt), 5u);
    EXPECT_EQ(m.total(), total + 5);
    EXPECT_EQ(m.record_count(), records + 1);
    EXPECT_EQ(record_of(m, "清华大学").tag, "");

    // The update keeps the record's tag, whatever tag comes with it.
    EXPECT_EQ(m.add_word("清华大学", 3, "n"), 3u);
    EXPECT_EQ(m.total(), total + 3);
    EXPECT_EQ(m.record_count(), records + 1);
    EXPECT_EQ(record_of(m, "清华大学").freq, 3u);
    EXPECT_EQ(record_of(m, "清华大学").tag, "");
    EXPECT_EQ(m.add_word("北京", 20, "x"), 20u);
    EXPECT_EQ(record_of(m, "北京").tag, "ns");

    // Tagging reports the empty tag of the added word, and the new word
    // takes part in cutting.
    const auto tags = m.tag("清华大学", false);
    ASSERT_EQ(tags.size(), 1u);
    EXPECT_EQ(tags[0].word, "清华大学");
    EXPECT_EQ(tags[0].tag, "");
}

TEST(AddWord, TagAndFrequencyZeroOfANewWord) {
    Morvik m = Morvik::empty();
    EXPECT_EQ(m.add_word("中国", 0, "ns"), 0u);
    ASSERT_TRUE(m.lookup("中国"));
    EXPECT_EQ(record_of(m, "中国").freq, 0u);
    EXPECT_EQ(record_of(m, "中国").tag, "ns");
    EXPECT_EQ(strings(m.cut_all("中国")), Words{"中国"});
}

TEST(AddWord, LongestWordLengthCountsCharacters) {
    struct Case {
        const char* name;
        const char* dict;
        const char* word;
        std::uint64_t longest;
    };
    const Case cases[] = {
        {"four Chinese characters are 12 bytes", "", "清华大学", 4},
        {"a shorter word leaves it", "中华人民共和国 1\n", "中国", 7},
        {"a supplementary-plane character counts as one", "", "\U00020000\U00020001", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Morvik m = dict_from(c.dict);
        m.add_word(c.word, 1, std::nullopt);
        EXPECT_EQ(m.longest_word_len(), c.longest);
    }
    // A word longer than any before is found by the cuts.
    Morvik m = dict_from("中国 1\n");
    m.add_word("中华人民共和国", 1000, std::nullopt);
    EXPECT_EQ(strings(m.cut("中华人民共和国", false)), Words{"中华人民共和国"});
}

TEST(AddWord, TotalWrapsLikeUnsignedArithmetic) {
    // Total is (10 + 2^64 - 6) mod 2^64 = 4.
    Morvik m = dict_from("甲 10\n乙 18446744073709551610\n");
    ASSERT_EQ(m.total(), 4u);
    m.add_word("甲", 20, std::nullopt);  // 4 - 10 + 20 wraps twice
    EXPECT_EQ(m.total(), 14u);
    m.add_word("丙", 18446744073709551615u, std::nullopt);
    EXPECT_EQ(m.total(), 13u);
}

TEST(AddWord, WithoutAFrequencyTheSuggestionDecides) {
    // 中国 loses to 中 + 国; the suggestion is computed before the change
    // and makes the cut without the HMM keep it whole.
    Morvik m = dict_from("中国 1\n中 100\n国 100\n");
    ASSERT_EQ(strings(m.cut("中国", false)), (Words{"中", "国"}));
    const std::uint64_t suggested = m.suggest_freq("中国");
    EXPECT_EQ(m.add_word("中国", std::nullopt, std::nullopt), suggested);
    EXPECT_EQ(record_of(m, "中国").freq, suggested);
    EXPECT_EQ(strings(m.cut("中国", false)), Words{"中国"});

    // A present frequency is never lowered by it.
    Morvik high = dict_from("中国 5000\n中 100\n国 100\n");
    EXPECT_GE(high.add_word("中国", std::nullopt, std::nullopt), 5000u);

    // On a segmenter whose total is 0 the suggestion is 1.
    Morvik empty = Morvik::empty();
    EXPECT_EQ(empty.add_word("新词", std::nullopt, std::nullopt), 1u);
    EXPECT_EQ(empty.total(), 1u);
}

TEST(AddWord, EmptyWordChangesNothing) {
    Morvik m = dict_from("中国 10 ns\n");
    for (const auto freq : {std::optional<std::uint64_t>{7}, std::optional<std::uint64_t>{}}) {
        EXPECT_EQ(m.add_word("", freq, "n"), 0u);
        EXPECT_EQ(m.record_count(), 1u);
        EXPECT_EQ(m.total(), 10u);
        EXPECT_EQ(m.longest_word_len(), 2u);
        EXPECT_FALSE(m.lookup(""));
    }
}

// Words added one by one cost at most three times the cells of the same
// words loaded as text, over an empty, a text-loaded and a compiled
// segmenter, even in the order that makes insertion leave the most holes.
TEST(AddWord, AddedWordsStayNearTheCellsOfATextLoad) {
    using morvik::testing::MorvikAccess;
    using morvik::testing::WordOrder;
    const auto added = morvik::testing::two_char_words(300, 300, WordOrder::kInTurns);
    std::string base_text;
    for (const auto& w : morvik::testing::two_char_words(100, 100, WordOrder::kSorted, 0x6000, 0x6000)) {
        base_text += w + " 3 n\n";
    }
    std::string added_text;
    for (const auto& w : added) added_text += w + " 1\n";
    const std::size_t added_cells = MorvikAccess::own_trie_cells(dict_from(added_text));
    const std::size_t all_cells = MorvikAccess::own_trie_cells(dict_from(base_text + added_text));

    Morvik text_loaded = dict_from(base_text);
    const std::string compiled = text_loaded.compile("test");
    auto file = morvik::CompiledFile::copy_of(std::as_bytes(std::span(compiled.data(), compiled.size())));
    auto mapped = Morvik::from_compiled(file);
    ASSERT_TRUE(std::holds_alternative<Morvik>(mapped));
    struct {
        const char* what;
        Morvik m;
        std::size_t text_cells;  // the cells of the same words loaded as text
        std::uint64_t base_freq;  // of a word of the base, 0 if none
    } cases[] = {
        {"empty", Morvik::empty(), added_cells, 0},
        {"text-loaded", std::move(text_loaded), all_cells, 3},
        // The file's own trie stays as it is: the added words alone count.
        {"compiled", std::move(std::get<Morvik>(mapped)), added_cells, 3},
    };
    for (auto& c : cases) {
        for (const auto& w : added) c.m.add_word(w, 1, std::nullopt);
        EXPECT_LE(MorvikAccess::own_trie_cells(c.m), 3 * c.text_cells) << c.what;
        for (const auto& w : added) ASSERT_EQ(record_of(c.m, w).word, w) << c.what;
        const auto base_word = c.m.lookup("\xe6\x80\x80\xe6\x80\x81");
        EXPECT_EQ(base_word ? c.m.record(*base_word).freq : 0, c.base_freq) << c.what;
    }
}
