// Sorting (word, number) pairs by radix on the words' first bytes must give
// exactly what std::sort gives, whatever the bytes: the trie's build and the
// merge of repeated lines both depend on that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/dictionary/word_sort.hpp"

using morvik::WordNumber;

namespace {

using namespace std::string_literals;

// Pieces that meet the radix's edges when joined: zero and high bytes,
// bytes not UTF-8, 3- and 4-byte characters, and words of lengths about 4
// and 8, where the key is read in other ways.
const std::vector<std::string> kPieces = {
    ""s,  "a"s,        "\0"s,     "\xFF"s,       "\x80"s,   "abc"s,      "abcd"s,  "abcdefg"s,
    "中"s, "中华"s,      "中华人"s,  "\xF0\x9F\x98\x80"s, "\xF0\xA0\x80\x80"s, "\xC3\xA9"s, "\x7F"s, "zz"s,
};

// `count` words of up to `parts` pieces, from a fixed seed; many repeat.
std::vector<std::string> words_of(std::size_t count, int parts, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::string> words;
    for (std::size_t i = 0; i < count; ++i) {
        std::string w;
        const int n = static_cast<int>(random() % static_cast<unsigned>(parts + 1));
        for (int k = 0; k < n; ++k) w += kPieces[random() % kPieces.size()];
        words.push_back(std::move(w));
    }
    return words;
}

void expect_sorted_as_std_sort(const std::vector<std::string>& words, unsigned seed) {
    // Distinct numbers in no order, some below zero: no two pairs are
    // equal, so the order is one only.
    std::vector<std::int32_t> numbers(words.size());
    for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<std::int32_t>(i) - 8;
    std::shuffle(numbers.begin(), numbers.end(), std::mt19937(seed));
    std::vector<WordNumber> items;
    for (std::size_t i = 0; i < words.size(); ++i) items.emplace_back(words[i], numbers[i]);
    std::vector<WordNumber> expected = items;
    std::sort(expected.begin(), expected.end());
    morvik::sort_words(items);
    ASSERT_EQ(items.size(), expected.size());
    for (std::size_t i = 0; i < items.size(); ++i) {
        ASSERT_EQ(items[i].first, expected[i].first) << "at " << i;
        ASSERT_EQ(items[i].second, expected[i].second) << "at " << i;
        // The same bytes, not only equal ones.
        ASSERT_EQ(items[i].first.data(), expected[i].first.data()) << "at " << i;
    }
}

TEST(WordSort, GivesTheOrderOfStdSort) {
    struct Case {
        const char* what;
        std::vector<std::string> words;
    };
    std::vector<std::string> shared_head;
    for (int i = 0; i < 600; ++i) shared_head.push_back("中华人民共和国" + std::to_string(i % 97));
    std::vector<std::string> same_word(500, "词语");
    std::vector<std::string> one_byte_apart;
    for (int i = 0; i < 1000; ++i) one_byte_apart.push_back(std::string(7, 'x') + static_cast<char>(i % 256));
    const Case cases[] = {
        {"a few, below the radix's size", words_of(40, 3, 1)},
        {"short mixed words", words_of(3000, 2, 2)},
        {"longer mixed words", words_of(3000, 5, 3)},
        {"many empty words", words_of(1000, 1, 4)},
        {"one 8-byte head", shared_head},
        {"one word", same_word},
        {"differing in the eighth byte only", one_byte_apart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expect_sorted_as_std_sort(c.words, 5);
    }
}

// Items given sorted, or in reverse, come out as std::sort leaves them too.
TEST(WordSort, SortedAndReversedInput) {
    std::vector<std::string> words = words_of(2000, 4, 6);
    std::sort(words.begin(), words.end());
    expect_sorted_as_std_sort(words, 7);
    std::reverse(words.begin(), words.end());
    expect_sorted_as_std_sort(words, 8);
}

}  // namespace
