// The word graph kept as runs of word lengths: over text of 1- to 4-byte
// characters it still answers in byte offsets, and it refuses positions out
// of order.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "test_support.hpp"

namespace {

using morvik::Morvik;
using morvik::StaticSparseDAG;
using morvik::testing::dict_from;

TEST(WordGraph, RunsOfMixedWidthCharactersGiveByteEnds) {
    // a (1 byte), é (2), 中 (3), 𠀀 (4).
    const Morvik m = dict_from("aé 1\n中𠀀 2\né中𠀀 3\n𠀀 1\n中 1\n");
    StaticSparseDAG g;
    m.dag("aé中𠀀", g);
    EXPECT_EQ(g.edge_ends(0), (std::vector<std::size_t>{3}));
    EXPECT_EQ(g.edge_ends(1), (std::vector<std::size_t>{10}));
    EXPECT_EQ(g.edge_ends(3), (std::vector<std::size_t>{6, 10}));
    EXPECT_EQ(g.edge_ends(6), (std::vector<std::size_t>{10}));
}

TEST(WordGraphDeathTest, PositionsBegunOutOfOrderEndTheProcess) {
    StaticSparseDAG g;
    g.begin_position(3);
    g.end_position();
    EXPECT_DEATH(g.begin_position(3), "increasing order");
    EXPECT_DEATH(g.edges_from(0), "a position i that was begun");
}

}  // namespace
