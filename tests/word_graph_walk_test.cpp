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

// The walks go a group of characters at a time, a limited number of
// characters together, then one by one. Every case checks that each
// position's edges are the trie's prefix matches there, with their
// records: words longer than the rounds taken together and than the
// window's look-ahead, characters of every UTF-8 length, many children
// below one node (past 16 the trie takes two cells per step), blocks
// shorter than a group or ending inside one, and blocks of several windows.
struct WalkCase {
    const char* name;
    std::size_t alphabet;      // characters in use: the first few of `chars`, then Han
    std::size_t short_words;   // words of 1 to 9 characters
    std::size_t long_words;    // words of 30 to 79 characters
    std::size_t block_bytes;   // the block is at least this long
    std::size_t min_positions; // and has at least this many characters
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

class WordGraphWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(WordGraphWalk, EdgesAtEveryPositionAreThePrefixMatches) {
    const WalkCase& c = GetParam();
    std::vector<std::string> chars = {"a", "\xc3\xa9", "\xe4\xb8\xad", "\xe5\x9b\xbd",
                                      "\xf0\x9f\x98\x80"};
    for (char32_t cp = 0x4E01; chars.size() < c.alphabet; ++cp) {
        chars.push_back({static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (cp & 0x3F))});
    }
    chars.resize(c.alphabet);
    std::mt19937 rng(42);
    auto word = [&](std::size_t len) {
        std::string w;
        for (std::size_t k = 0; k < len; ++k) w += chars[rng() % chars.size()];
        return w;
    };
    std::set<std::string> words;
    while (words.size() < c.short_words) words.insert(word(1 + rng() % 9));
    for (std::size_t k = 0; k < c.long_words; ++k) words.insert(word(30 + rng() % 50));
    std::string dictionary;
    for (const std::string& w : words) dictionary += w + " 1\n";
    const Morvik m = morvik::testing::dict_from(dictionary);

    const std::vector<std::string> list(words.begin(), words.end());
    std::string block;
    while (block.size() < c.block_bytes) block += rng() % 4 ? list[rng() % list.size()] : word(1);

    StaticSparseDAG g = StaticSparseDAG::with_size_hint(block.size());
    m.dag(block, g);
    std::size_t positions = 0;
    // The graph's runs come one per character, in order, each closed by a
    // slot of length 0.
    const StaticSparseDAG::Slot* s = g.slots();
    for (std::size_t i = 0; i < block.size(); i += morvik::utf8::char_len(static_cast<unsigned char>(block[i]))) {
        std::vector<std::pair<std::size_t, std::int32_t>> expected, got;
        m.trie().prefix_matches(std::string_view(block).substr(i), [&](std::int32_t v, std::size_t len) {
            expected.emplace_back(i + len, v);
        });
        for (; s->len != 0; ++s) got.emplace_back(i + s->len, s->record);
        ++s;
        ASSERT_EQ(got, expected) << "at byte " << i;
        ++positions;
    }
    EXPECT_EQ(s, g.slots() + g.slot_count());
    EXPECT_GE(positions, c.min_positions);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordGraphWalk,
    ::testing::Values(WalkCase{"SeveralWindowsFewCharacters", 5, 400, 30, 20000, 3 * 544},
                      WalkCase{"SeveralWindowsWideNodes", 60, 3000, 30, 20000, 3 * 544},
                      WalkCase{"ShorterThanAGroup", 60, 3000, 0, 1, 1},
                      WalkCase{"EndsInsideAGroup", 60, 3000, 2, 90, 17},
                      WalkCase{"LongWordsOnly", 5, 0, 40, 3000, 100}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });
