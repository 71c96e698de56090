// TextRank extraction: numbering, the co-occurrence window, the rank passes
// and their exact keys, and the order of the keywords.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/keywords/keyword_extract.hpp"
#include "engine/keywords/textrank.hpp"
#include "engine/keywords/word_graph.hpp"
#include "engine/text/utf8.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::keywords::AllowedTags;
using morvik::keywords::ranking_key;
using morvik::keywords::TextRank;
using morvik::keywords::WordGraph;
using morvik::testing::dict_from;

namespace {

constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
constexpr std::uint64_t kEdgeless = 1500000000;  // 0.15000000000000002 scaled

using Words = std::vector<std::string>;
using Keyed = std::vector<std::pair<std::string, std::uint64_t>>;

// 甲乙, 丙丁 and 戊己 are nouns, 庚辛 a person's name; 的 a particle.
const char* const kDictionary = "甲乙 100 n\n丙丁 100 n\n戊己 100 n\n庚辛 100 nr\n的 1000 uj\n";

class TextRankExtraction : public ::testing::Test {
protected:
    const Morvik morvik = dict_from(kDictionary);
    const TextRank textrank = TextRank::new_with_morvik(morvik);

    Keyed keyed(std::string_view text, Words allowed = {}) const {
        Keyed out;
        for (const auto& s : textrank.candidates(text, AllowedTags(std::move(allowed)))) {
            out.emplace_back(std::string(s.word), s.rank);
        }
        return out;
    }
};

}  // namespace

TEST_F(TextRankExtraction, ExactKeysOfSmallGraphs) {
    const struct {
        const char* name;
        const char* text;
        Keyed keys;  // in order of first appearance
        Words keywords;
    } cases[] = {
        {"two words: one pair", "甲乙丙丁", {{"甲乙", 9991162933}, {"丙丁", 9992488493}}, {"丙丁", "甲乙"}},
        {"three words: three pairs",
         "甲乙丙丁戊己",
         {{"甲乙", 9987310754}, {"丙丁", 9988602780}, {"戊己", 9989763252}},
         {"戊己", "丙丁", "甲乙"}},
        {"a word next to itself: a self pair, its edge twice", "甲乙甲乙", {{"甲乙", 10000000000}}, {"甲乙"}},
        {"a single candidate", "甲乙", {{"甲乙", kEdgeless}}, {"甲乙"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(keyed(c.text), c.keys) << c.name;
        EXPECT_EQ(textrank.extract_tags(c.text, kAll, {}), c.keywords) << c.name;
    }
}

TEST_F(TextRankExtraction, CandidatesPairWithinFivePositions) {
    // Each 的 is one position; positions 0 and 4 pair, 0 and 5 do not.
    const auto four_apart = keyed("甲乙的的的丙丁");
    ASSERT_EQ(four_apart.size(), 3u);
    EXPECT_GT(four_apart[0].second, kEdgeless);
    EXPECT_EQ(four_apart[1], (std::pair<std::string, std::uint64_t>{"的", kEdgeless}));
    EXPECT_GT(four_apart[2].second, kEdgeless);

    EXPECT_EQ(keyed("甲乙的的的的丙丁"), (Keyed{{"甲乙", kEdgeless}, {"的", kEdgeless}, {"丙丁", kEdgeless}}));
    // A word repeated five positions apart stays without edges.
    EXPECT_EQ(keyed("甲乙的的的的甲乙"), (Keyed{{"甲乙", kEdgeless}, {"的", kEdgeless}}));
    // Punctuation and spaces take positions too.
    EXPECT_EQ(keyed("甲乙，，，，丙丁")[0].second, kEdgeless);
}

TEST_F(TextRankExtraction, WordsWithoutEdgesFollowInOrderOfFirstAppearance) {
    // 的 (one character), the (a stop word) and x (one character) get ids
    // but no edges; they come last, in the order they first appear.
    const char* const text = "的甲乙the丙丁x";
    const Keyed keys = keyed(text);
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0], (std::pair<std::string, std::uint64_t>{"的", kEdgeless}));
    EXPECT_EQ(keys[2], (std::pair<std::string, std::uint64_t>{"the", kEdgeless}));
    EXPECT_EQ(textrank.extract_tags(text, kAll, {}), (Words{"丙丁", "甲乙", "的", "the", "x"}));
    EXPECT_EQ(textrank.extract_tags(text, 3, {}), (Words{"丙丁", "甲乙", "的"}));
}

TEST_F(TextRankExtraction, EqualKeysComeInOrderOfFirstAppearance) {
    EXPECT_EQ(textrank.extract_tags("丙丁的的的的甲乙", kAll, {}), (Words{"丙丁", "的", "甲乙"}));
    EXPECT_EQ(textrank.extract_tags("甲乙的的的的丙丁", kAll, {}), (Words{"甲乙", "的", "丙丁"}));
}

TEST_F(TextRankExtraction, AllowedTagsDecideWhatIsNumbered) {
    // Only nouns are numbered: 庚辛 (nr) and 的 are neither ranked nor
    // returned, but still take positions.
    const char* const text = "甲乙庚辛的的丙丁";
    const Keyed nouns = keyed(text, {"n"});
    ASSERT_EQ(nouns.size(), 2u);
    EXPECT_EQ(nouns[0].first, "甲乙");
    EXPECT_EQ(nouns[1].first, "丙丁");
    EXPECT_GT(nouns[0].second, kEdgeless);  // four positions apart: paired
    EXPECT_EQ(textrank.extract_tags(text, kAll, {"nr"}), Words{"庚辛"});
    EXPECT_EQ(textrank.extract_tags(text, kAll, {"zz"}), Words{});
    EXPECT_EQ(textrank.extract_tags(text, kAll, {}).size(), 4u);
}

TEST_F(TextRankExtraction, TopKAndEmptyInput) {
    EXPECT_EQ(textrank.extract_tags("甲乙丙丁戊己", 0, {}), Words{});
    EXPECT_EQ(textrank.extract_tags("甲乙丙丁戊己", 1, {}), Words{"戊己"});
    EXPECT_EQ(textrank.extract_tags("", kAll, {}), Words{});
    EXPECT_EQ(textrank.span(), 5u);
}

TEST_F(TextRankExtraction, CutsWithTheHmm) {
    // No character of the text is in the dictionary: without the HMM it
    // would be single characters only, with it the HMM forms words.
    const char* const text = "小明硕士毕业于中国科学院计算所后在日本京都大学深造";
    std::vector<std::string> distinct;
    bool has_longer_word = false;
    for (const morvik::Tag& t : morvik.tag(text, true)) {
        if (std::find(distinct.begin(), distinct.end(), t.word) == distinct.end()) {
            distinct.emplace_back(t.word);
        }
        has_longer_word |= morvik::utf8::count_chars(t.word) >= 2;
    }
    ASSERT_TRUE(has_longer_word);
    std::vector<std::string> numbered;
    for (const auto& [word, key] : keyed(text)) numbered.push_back(word);
    EXPECT_EQ(numbered, distinct);
}

TEST(TextRankGraph, RanksAfterTwentyPassesInPlace) {
    using morvik::keywords::CoOccurrence;
    const auto r2 = WordGraph(2, {{0, 1, 1}}).rank(20);
    EXPECT_EQ(ranking_key(r2[0]), 9991162933u);
    EXPECT_EQ(ranking_key(r2[1]), 9992488493u);

    // (u, v) and (v, u) are separate pairs; each adds an edge to both lists,
    // in the order of the pairs.
    const WordGraph both_ways(3, {{0, 1, 1}, {2, 0, 3}, {1, 0, 2}});
    ASSERT_EQ(both_ways.edges_of(0).size(), 3u);
    EXPECT_EQ(both_ways.edges_of(0)[0].target, 1u);
    EXPECT_EQ(both_ways.edges_of(0)[1].target, 2u);
    EXPECT_EQ(both_ways.edges_of(0)[1].weight, 3.0);
    EXPECT_EQ(both_ways.edges_of(0)[2].weight, 2.0);
    ASSERT_EQ(both_ways.edges_of(1).size(), 2u);
    EXPECT_EQ(both_ways.edges_of(1)[1].source, 1u);
    EXPECT_EQ(both_ways.edges_of(1)[1].weight, 2.0);
    EXPECT_EQ(both_ways.edges_of(2).size(), 1u);

    const WordGraph self(1, {{0, 0, 1}});
    EXPECT_EQ(self.edges_of(0).size(), 2u);
    EXPECT_EQ(self.rank(20)[0], 1.0);

    for (const double r : WordGraph(3, {}).rank(20)) EXPECT_EQ(r, 0.15000000000000002);
    EXPECT_TRUE(WordGraph(0, {}).rank(20).empty());
}
