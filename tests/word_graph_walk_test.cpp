// The word graph's trie walks, which look characters up a window at a
// time, against one prefix search per position.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/utf8.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::StaticSparseDAG;

// Long words (past the window's look-ahead) and characters of every
// UTF-8 length, in a block of several windows: every position's edges
// are the trie's prefix matches there, and the records are theirs.
TEST(WordGraph, EdgesAtEveryPositionAreThePrefixMatches) {
    const std::vector<std::string> chars = {"a", "\xc3\xa9", "\xe4\xb8\xad", "\xe5\x9b\xbd",
                                            "\xf0\x9f\x98\x80"};
    std::mt19937 rng(42);
    auto word = [&](std::size_t len) {
        std::string w;
        for (std::size_t k = 0; k < len; ++k) w += chars[rng() % chars.size()];
        return w;
    };
    std::set<std::string> words;
    while (words.size() < 400) words.insert(word(1 + rng() % 6));
    for (int k = 0; k < 30; ++k) words.insert(word(30 + rng() % 50));
    std::string dictionary;
    for (const std::string& w : words) dictionary += w + " 1\n";
    const Morvik m = morvik::testing::dict_from(dictionary);

    const std::vector<std::string> list(words.begin(), words.end());
    std::string block;
    while (block.size() < 20000) block += rng() % 4 ? list[rng() % list.size()] : word(1);

    StaticSparseDAG g = StaticSparseDAG::with_size_hint(block.size());
    m.dag(block, g);
    std::size_t positions = 0;
    // The graph's runs come one per character, in order, each closed by a
    // slot of length 0.
    const StaticSparseDAG::Slot* s = g.slots();
    for (std::size_t i = 0; i < block.size(); i += morvik::utf8::char_len(static_cast<unsigned char>(block[i]))) {
        std::vector<std::pair<std::size_t, std::int32_t>> expected, got;
        morvik::testing::MorvikAccess::trie(m).prefix_matches(std::string_view(block).substr(i), [&](std::int32_t v, std::size_t len) {
            expected.emplace_back(i + len, v);
        });
        for (; s->len != 0; ++s) got.emplace_back(i + s->len, s->record);
        ++s;
        ASSERT_EQ(got, expected) << "at byte " << i;
        ++positions;
    }
    EXPECT_GT(positions, 3 * 544u);  // several windows
}
