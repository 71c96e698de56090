// Sorting (word, number) pairs by radix on the words' first bytes must give
// exactly what std::sort gives, whatever the bytes: the trie's build and the
// merge of repeated lines both depend on that order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/dictionary/record_store.hpp"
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
    // One key for all: words of at most 8 bytes are told apart by length.
    std::vector<std::string> zero_bytes;
    for (int i = 0; i < 600; ++i) zero_bytes.push_back(std::string(static_cast<std::size_t>(i % 13), '\0'));
    std::vector<std::string> ends_at_the_head;
    for (int i = 0; i < 600; ++i) {
        const std::string head = i % 2 ? "abcdefg"s : "abcdefg\0"s;
        const std::string tails[] = {""s, "\0"s, "\0\0"s, "a"s, "\xFF"s, "\0\xFF"s};
        ends_at_the_head.push_back(head + tails[i % 6]);
    }
    // Heads of two words each, either way round: the same word, words of
    // 8 bytes and more, or of more on both sides.
    std::vector<std::string> pairs;
    for (int i = 0; i < 600; ++i) {
        std::string head(1, 'w');
        head += std::to_string(1000000 + i);
        std::string changed = head;
        changed[7] = '\x80';  // a head of its own
        const std::string partner = i % 3 == 0 ? head : head + "yz";
        const std::string others[] = {partner, head + "x", changed, head + "\x80\x80", head};
        const std::string& other = others[i % 5];
        pairs.push_back(i % 2 ? other : partner);
        pairs.push_back(i % 2 ? partner : other);
    }
    const Case cases[] = {
        {"a few, below the radix's size", words_of(40, 3, 1)},
        {"short mixed words", words_of(3000, 2, 2)},
        {"longer mixed words", words_of(3000, 5, 3)},
        {"many empty words", words_of(1000, 1, 4)},
        {"one 8-byte head", shared_head},
        {"one word", same_word},
        {"differing in the eighth byte only", one_byte_apart},
        {"zero bytes of many lengths", zero_bytes},
        {"ending within or just past the head", ends_at_the_head},
        {"two to a head", pairs},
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

// The words of a store's records from a given one on come out as
// std::sort orders them with their record numbers, their bytes copied one
// after another in that order, and repeats are told.
TEST(WordSort, RecordWordsInOrderWithTheirRepeats) {
    struct Case {
        const char* what;
        std::vector<std::string> words;
        std::size_t first;
    };
    std::vector<std::string> distinct;
    for (int i = 0; i < 2000; ++i) distinct.push_back("词" + std::to_string((i * 7919) % 2000));
    std::vector<std::string> one_repeat = distinct;
    one_repeat.push_back("词1234");
    const Case cases[] = {
        {"a few, with repeats", words_of(40, 3, 9), 0},
        {"a few, distinct", {"乙", "甲", "丙", "甲乙"}, 0},
        {"many, with repeats", words_of(3000, 5, 10), 0},
        {"many, distinct", distinct, 0},
        {"many, one repeat", one_repeat, 0},
        {"after records left out", words_of(3000, 5, 11), 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        morvik::RecordStore records;
        for (const std::string& w : c.words) records.append(w, 1, "n");
        std::vector<WordNumber> expected;
        for (std::size_t i = c.first; i < c.words.size(); ++i) {
            expected.emplace_back(c.words[i], static_cast<std::int32_t>(i));
        }
        std::sort(expected.begin(), expected.end());
        const bool repeats = std::adjacent_find(expected.begin(), expected.end(), [](const auto& a, const auto& b) {
                                 return a.first == b.first;
                             }) != expected.end();
        const morvik::SortedWords sorted = morvik::sort_record_words(records, c.first);
        EXPECT_EQ(sorted.repeats, repeats);
        ASSERT_EQ(sorted.items, expected);
        // The copies lie one after another, in no gap.
        if (!sorted.bytes) continue;
        std::vector<std::string_view> copies;
        for (const WordNumber& item : sorted.items) {
            if (!item.first.empty()) copies.push_back(item.first);
        }
        std::sort(copies.begin(), copies.end(), [](auto a, auto b) { return a.data() < b.data(); });
        for (std::size_t i = 1; i < copies.size(); ++i) {
            ASSERT_EQ(copies[i - 1].data() + copies[i - 1].size(), copies[i].data()) << "at " << i;
        }
    }
}

}  // namespace
