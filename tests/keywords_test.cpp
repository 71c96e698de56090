// The rules both keyword extractors share: stop words, candidate tests,
// ranking keys, entry order and top-k selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "engine/keywords/keyword_extract.hpp"
#include "engine/keywords/textrank.hpp"
#include "engine/keywords/tfidf.hpp"

using morvik::keywords::AllowedTags;
using morvik::keywords::is_stop_word;
using morvik::keywords::passes_length_test;
using morvik::keywords::ranking_key;
using morvik::keywords::stop_words;
using morvik::keywords::TextRank;
using morvik::keywords::TFIDF;
using morvik::keywords::TopK;

namespace {

// Checks the shared rules mostly through tables of inputs and expected results, and checks
// selection against a plain sort. The later tests rest on one order: a node with a higher key
// compares less, and equal keys fall back to the tie key, so sorting puts the strongest node
// first. TopK has to return its nodes in that same order, not just the right set.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();

}  // namespace

TEST(StopWords, HoldExactlyTheThirtyOneWords) {
    const std::vector<std::string> expected = {
        "the", "of", "is",   "and",   "to",  "in", "that", "we",   "for", "an", "are",
        "by",  "be", "as",   "on",    "with", "can", "if", "from", "which", "you", "it",
        "this", "then", "at", "have", "all", "not", "one", "has",  "or"};
    // stop_words() is compared in its own iteration order, so this passes only if it iterates in
    // ascending byte order without duplicates.
    std::vector<std::string> sorted = expected;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::vector<std::string>(stop_words().begin(), stop_words().end()), sorted);
}

TEST(StopWords, BuiltOnceWhenThreadsArriveTogether) {
    std::vector<const void*> seen(8, nullptr);
    std::vector<std::thread> threads;
    // Each thread writes only its own element and the vector is never resized, so the slots need
    // no lock. The captured reference names the element itself and stays valid after the loop
    // iteration ends.
    for (auto& slot : seen) {
        threads.emplace_back([&slot] { slot = &stop_words(); });
    }
    for (auto& t : threads) t.join();
    for (const void* p : seen) EXPECT_EQ(p, &stop_words());
}

TEST(StopWords, EveryCaseFormOfAStopWordIsOne) {
    for (const std::string& word : stop_words()) {
        std::string upper = word, capitalised = word;
        // This shift is right only for a to z, which is all the stop words contain: h is 104, and
        // 104 - 97 + 65 = 72, which is H.
        for (char& c : upper) c = static_cast<char>(c - 'a' + 'A');
        capitalised[0] = static_cast<char>(capitalised[0] - 'a' + 'A');
        EXPECT_TRUE(is_stop_word(word)) << word;
        EXPECT_TRUE(is_stop_word(upper)) << upper;
        EXPECT_TRUE(is_stop_word(capitalised)) << capitalised;
    }
}

TEST(StopWords, LowerCasingFollowsTheFullUnicodeMapping) {
    // The Kelvin sign literal is split before "an" because a hex escape takes in all the hex
    // digits that follow it, and a is one.
    const struct {
        const char* word;
        bool stop;
        const char* why;
    } cases[] = {
        {"tHe", true, "mixed case"},
        {"these", false, "begins with a stop word"},
        {"there", false, "begins with a stop word"},
        {"th", false, "a prefix of one"},
        {"", false, "empty"},
        {"the ", false, "trailing space is part of the word"},
        {"\xC4\xB0S", false, "U+0130 lower-cases to i + U+0307, not to i"},
        {"\xC4\xB0s", false, "U+0130 lower-cases to i + U+0307, not to i"},
        {"\xC4\xB0T", false, "U+0130 lower-cases to i + U+0307, not to i"},
        {"\xE2\x84\xAA" "an", false, "U+212A KELVIN SIGN lower-cases to k; no stop word has one"},
        {"\xEF\xBC\xB4\xEF\xBC\xA8\xEF\xBC\xA5", false, "fullwidth THE stays fullwidth"},
        {"\xC3\x80nd", false, "a non-ASCII letter"},
    };
    for (const auto& c : cases) EXPECT_EQ(is_stop_word(c.word), c.stop) << c.word << ": " << c.why;
}

TEST(CandidateTests, LengthCountsCharactersNotBytes) {
    // Two characters are the minimum. No byte limit could give these results: the emoji fails with
    // 4 bytes while "ab" passes with 2.
    const struct {
        const char* word;
        bool passes;
    } cases[] = {
        {"", false},          {"a", false},         {"\xE4\xB8\xAD", false} /* 中 */,
        {"\xC3\xA9", false} /* é */, {"\xF0\x9F\x98\x80", false} /* emoji, 4 bytes */,
        {"ab", true},         {"\xE4\xB8\xAD\xE5\x9B\xBD", true} /* 中国 */,
        {"a\xE4\xB8\xAD", true},
    };
    for (const auto& c : cases) EXPECT_EQ(passes_length_test(c.word), c.passes) << c.word;
}

TEST(CandidateTests, AllowedTagsMatchWholeTagsExactly) {
    const AllowedTags everything({});
    for (const char* tag : {"n", "nr", "", "x"}) EXPECT_TRUE(everything.admits(tag)) << tag;

    const AllowedTags nouns({"n", "vn", "n"});
    EXPECT_TRUE(nouns.admits("n"));
    EXPECT_TRUE(nouns.admits("vn"));
    for (const char* tag : {"nr", "ns", "N", "v", "", "n "}) EXPECT_FALSE(nouns.admits(tag)) << tag;
}

TEST(RankingKey, ScalesByTenToTheTenthAndTruncates) {
    // The key is x * 10^10 cut to an integer: 1.23456789019 gives 12345678901.9 and so
    // 12345678901. Converting NaN, -1.5 or an oversized double straight to an unsigned integer is
    // undefined in C++, so these need results of their own. 2e9 would need 2 * 10^19, above the
    // 64-bit maximum of about 1.8 * 10^19, and saturates; 1e9 still fits.
    const struct {
        double x;
        std::uint64_t key;
    } cases[] = {
        {0.15000000000000002, 1500000000},
        {1.0, 10000000000},
        {13.900677652, 139006776520},
        {0.88474202619, 8847420261},
        {1.23456789019, 12345678901},  // the fraction below 1e-10 is cut
        {0.0, 0},
        {-0.0, 0},
        {-1.5, 0},
        {1e9, 10000000000000000000ULL},
        {2e9, kMax},
        {std::numeric_limits<double>::infinity(), kMax},
        {-std::numeric_limits<double>::infinity(), 0},
        {std::nan(""), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(ranking_key(c.x), c.key) << c.x;
}

TEST(HeapNodeOrder, HigherKeyIsLessAndTiesGoByTieKey) {
    using W = TFIDF::HeapNode;
    EXPECT_TRUE((W{5, "b"} < W{3, "a"}));
    EXPECT_FALSE((W{3, "a"} < W{5, "b"}));
    EXPECT_TRUE((W{4, "a"} < W{4, "b"}));
    EXPECT_TRUE((W{4, "ab"} < W{4, "abc"}));  // a proper prefix is smaller
    EXPECT_TRUE((W{4, "Z"} < W{4, "a"}));     // byte order, not case-folded
    // The lead byte 0xE4 ranks above a only when bytes compare as unsigned; as a signed char it
    // would be negative.
    EXPECT_TRUE((W{4, "a"} < W{4, "\xE4\xB8\x80"}));
    EXPECT_FALSE((W{4, "a"} < W{4, "a"}));

    using R = TextRank::HeapNode;
    EXPECT_TRUE((R{9, 7} < R{8, 0}));
    EXPECT_TRUE((R{8, 2} < R{8, 10}));
    EXPECT_FALSE((R{8, 10} < R{8, 2}));
}

namespace {

using Node = TextRank::HeapNode;

std::vector<Node> selected(const std::vector<Node>& nodes, std::size_t top_k) {
    TopK<Node> best(top_k);
    for (const Node& n : nodes) best.push(n);
    return best.take();
}

std::vector<std::size_t> ids(const std::vector<Node>& nodes) {
    std::vector<std::size_t> out;
    for (const Node& n : nodes) out.push_back(n.word_id);
    return out;
}

}  // namespace

// Whatever the visiting order, the selection equals sorting by key
// descending, tie key ascending, and taking the first top_k.
TEST(TopKSelection, EqualsSortingAndTakingThePrefixInEveryVisitingOrder) {
    // Sorted, the ids run 5, 0, 2, 3, 1, 4. A top_k of 2 cuts between the two nodes with key 30,
    // and 5 cuts between the two with key 10, so there the tie key decides which one stays.
    std::vector<Node> nodes = {{30, 0}, {10, 1}, {30, 2}, {20, 3}, {10, 4}, {40, 5}};
    std::vector<Node> reference = nodes;
    std::sort(reference.begin(), reference.end());  // strongest first

    // The sizes lie below, at and above the six nodes. With the largest one, reserving top_k
    // entries would fail and top_k + 1 would wrap to 0.
    const std::size_t top_ks[] = {0, 1, 2, 3, 5, 6, 7, 100, std::numeric_limits<std::size_t>::max()};
    // std::next_permutation reaches all 720 orders only when it starts from the smallest one under
    // its comparator, so both calls compare by word_id, which is unique here.
    std::sort(nodes.begin(), nodes.end(),
              [](const Node& a, const Node& b) { return a.word_id < b.word_id; });
    do {
        for (const std::size_t top_k : top_ks) {
            const std::size_t n = std::min(top_k, reference.size());
            const std::vector<Node> want(reference.begin(), reference.begin() + static_cast<long>(n));
            ASSERT_EQ(ids(selected(nodes, top_k)), ids(want)) << "top_k " << top_k;
        }
    } while (std::next_permutation(nodes.begin(), nodes.end(), [](const Node& a, const Node& b) {
        return a.word_id < b.word_id;
    }));
}
