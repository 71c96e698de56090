// The word graph and the best route: edges, scores, ties, frequency zero
// and total zero.
#include <gtest/gtest.h>

#include <cmath>

#include "test_support.hpp"

using morvik::Morvik;
using morvik::Route;
using morvik::StaticSparseDAG;
using morvik::testing::dict_from;
using morvik::testing::route_of;

// Edge ends are byte offsets into the block. Each character here takes three bytes, so the four of
// them start at 0, 3, 6 and 9.
TEST(WordGraph, EdgesAreDictionaryWordsShortestFirst) {
    const Morvik m = dict_from("中 1\n中国 2\n中国人 3\n国 1\n零 0\n");
    StaticSparseDAG g = StaticSparseDAG::with_size_hint(4);
    m.dag("中国人零", g);
    EXPECT_EQ(g.edge_ends(0), (std::vector<std::size_t>{3, 6, 9}));
    EXPECT_EQ(g.edge_ends(3), (std::vector<std::size_t>{6}));
    EXPECT_TRUE(g.edge_ends(6).empty());  // 人 is no word: an empty run
    EXPECT_EQ(g.edge_ends(9), (std::vector<std::size_t>{12}));  // frequency 0 is still an edge
    // The graph is reused: after clear(), offset 0 must give only {3} for 国, with nothing left of
    // the earlier {3, 6, 9}.
    g.clear();
    m.dag("国", g);
    EXPECT_EQ(g.edge_ends(0), (std::vector<std::size_t>{3}));
}

// Offset 1 lies inside the three bytes of 中, so no run was begun there. That differs from a
// character without words, whose run exists and is empty.
TEST(WordGraphDeathTest, EdgesFromAnOffsetNeverBegunEndsTheProcess) {
    const Morvik m = dict_from("中 1\n");
    StaticSparseDAG g = StaticSparseDAG::with_size_hint(1);
    m.dag("中", g);
    EXPECT_DEATH(g.edges_from(1), "assertion failed: edges_from\\(i\\) for a position i that was begun");
}

TEST(Route, EmptySegmenterScoresPlusInfinityOneCharacterPerWord) {
    const Morvik m = Morvik::empty();
    const Route r = route_of(m, "甲乙丙");
    // Nine bytes plus one entry for the end of the text, whose score of 0.0 starts the sums.
    ASSERT_EQ(r.size(), 10u);
    for (std::size_t i : {0, 3, 6}) {
        EXPECT_EQ(r[i].score, INFINITY);
        EXPECT_EQ(r[i].end, i + 3);
    }
    EXPECT_EQ(r[9].score, 0.0);
    EXPECT_EQ(r[9].end, 0u);
}

TEST(Route, UnknownSingleCharacterScoresMinusLogTotal) {
    const Morvik m = dict_from("甲 4\n乙 6\n");
    const Route r = route_of(m, "丙");
    // A character that is no word counts as frequency 1, and ln(1) is 0; the total is 4 + 6.
    EXPECT_EQ(r[0].score, 0.0 - std::log(10.0));
    EXPECT_EQ(r[0].end, 3u);
}

TEST(Route, BestProductOfProbabilities) {
    // 中国/人 scores ln(50/200)+ln(10/200); 中/国人: ln(40/200)+ln(5/200)
    const Morvik m = dict_from("中 40\n中国 50\n国人 5\n人 10\n国 95\n");
    // 国 95 brings the total to 200. The third cut, 中/国/人, has probability 40*95*10/200^3 =
    // 0.00475, below 50*10/200^2 = 0.0125 for 中国/人.
    const Route r = route_of(m, "中国人");
    const double lt = std::log(200.0);
    EXPECT_EQ(r[6].score, std::log(10.0) - lt);
    EXPECT_EQ(r[0].end, 6u);
    // Exact equality needs the additions in the route's order: the word's own score first, then
    // the rest.
    EXPECT_EQ(r[0].score, (std::log(50.0) - lt) + r[6].score);
}

TEST(Route, TiesGoToTheLongerWord) {
    // Both candidates at 甲 score exactly -inf: 甲乙 (ln 0) and 甲 + 乙 (ln 0 again).
    const Morvik tie = dict_from("甲 1\n甲乙 0\n乙 0\n");
    const Route r = route_of(tie, "甲乙");
    EXPECT_EQ(r[0].end, 6u);
    EXPECT_EQ(r[0].score, -INFINITY);
}

TEST(Route, FrequencyZeroLosesToAnyFiniteScore) {
    const Morvik m = dict_from("甲乙 0\n甲 3\n乙 3\n");
    const Route r = route_of(m, "甲乙");
    // 甲乙 scores -inf, while 甲 + 乙 scores 2 * ln(3/6), about -1.39.
    EXPECT_EQ(r[0].end, 3u);
}

TEST(Route, TotalZeroMakesNaNScoresAndTheLongestWordWins) {
    const Morvik m = dict_from("甲 0\n甲乙 0\n甲乙丙 0\n乙 0\n");
    ASSERT_EQ(m.total(), 0u);
    const Route r = route_of(m, "甲乙丙丁");
    EXPECT_EQ(r[0].end, 9u);
    EXPECT_TRUE(std::isnan(r[0].score));
    EXPECT_EQ(r[9].score, INFINITY);  // 丁 is no word: 0 - (-inf)
}

TEST(Route, LongerRouteIsNotShortened) {
    const Morvik m = dict_from("甲 1\n");
    StaticSparseDAG g = StaticSparseDAG::with_size_hint(1);
    m.dag("甲", g);
    // 甲 needs only four entries, so calc keeps all 20 and does not reset entry 3. Scores start
    // from 0 only with a fresh route, such as route_of passes.
    Route r(20, morvik::RouteEntry{5.0, 7});
    m.calc("甲", g, r);
    EXPECT_EQ(r.size(), 20u);
    EXPECT_EQ(r[0].end, 3u);
    EXPECT_EQ(r[0].score, 0.0 + r[3].score);  // ln(1/1) + the stale entry 3
}
