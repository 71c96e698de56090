#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/double_array_trie.hpp"

using morvik::DoubleArrayTrie;

namespace {

std::vector<std::pair<std::int32_t, std::size_t>> matches(const DoubleArrayTrie& t, std::string_view s) {
    std::vector<std::pair<std::int32_t, std::size_t>> out;
    t.prefix_matches(s, [&](std::int32_t v, std::size_t len) { out.emplace_back(v, len); });
    return out;
}

}  // namespace

TEST(DoubleArrayTrie, ExactLookupOnlyMatchesWholeKeys) {
    DoubleArrayTrie t;
    t.store("中国", 0);
    t.store("中国人", 1);
    EXPECT_EQ(t.lookup("中国"), 0);
    EXPECT_EQ(t.lookup("中国人"), 1);
    EXPECT_FALSE(t.lookup("中"));           // a prefix of stored keys
    EXPECT_FALSE(t.lookup("中国人民"));
    EXPECT_FALSE(t.lookup(""));
    t.store("中国", 7);                      // replaces the value
    EXPECT_EQ(t.lookup("中国"), 7);
    t.store("", 3);                          // outside the domain: ignored
    EXPECT_FALSE(t.lookup(""));
}

TEST(DoubleArrayTrie, PrefixMatchesShortestFirstAndStopsEarly) {
    DoubleArrayTrie t;
    t.store("a", 0);
    t.store("abc", 1);
    t.store("abcde", 2);
    t.store("b", 3);
    EXPECT_EQ(matches(t, "abcdx"), (std::vector<std::pair<std::int32_t, std::size_t>>{{0, 1}, {1, 3}}));
    EXPECT_EQ(matches(t, "abcdef"),
              (std::vector<std::pair<std::int32_t, std::size_t>>{{0, 1}, {1, 3}, {2, 5}}));
    EXPECT_TRUE(matches(t, "xabc").empty());
    EXPECT_TRUE(matches(t, "").empty());
}

TEST(DoubleArrayTrie, KeysWithEveryByteValue) {
    DoubleArrayTrie t;
    const std::string zero("a\0b", 3);
    t.store(zero, 1);
    t.store(std::string(1, '\xff'), 2);
    t.store(std::string(1, '\0'), 3);
    EXPECT_EQ(t.lookup(zero), 1);
    EXPECT_FALSE(t.lookup("a"));
    EXPECT_EQ(t.lookup(std::string(1, '\xff')), 2);
    EXPECT_EQ(t.lookup(std::string(1, '\0')), 3);
}

// Random keys over a small alphabet force many collisions and relocations;
// the trie must agree with an ordered map throughout.
TEST(DoubleArrayTrie, AgreesWithMapUnderRandomInsertion) {
    std::mt19937 rng(12345);
    const std::string alphabet = std::string("ab\0\x7f\x80\xe4\xb8\xff", 8);
    DoubleArrayTrie t;
    std::map<std::string, std::int32_t> model;
    for (int i = 0; i < 20000; ++i) {
        std::string key;
        const int len = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < len; ++k) key += alphabet[rng() % alphabet.size()];
        t.store(key, i);
        model[key] = i;
        if (i % 997 == 0) {
            for (const auto& [k, v] : model) ASSERT_EQ(t.lookup(k), v) << i;
        }
    }
    for (const auto& [k, v] : model) ASSERT_EQ(t.lookup(k), v);
    // prefix_matches agrees with the model on random probes
    for (int i = 0; i < 2000; ++i) {
        std::string probe;
        for (int k = 0; k < 10; ++k) probe += alphabet[rng() % alphabet.size()];
        std::vector<std::pair<std::int32_t, std::size_t>> expected;
        for (std::size_t len = 1; len <= probe.size(); ++len) {
            auto it = model.find(probe.substr(0, len));
            if (it != model.end()) expected.emplace_back(it->second, len);
        }
        ASSERT_EQ(matches(t, probe), expected);
    }
}

// A trie built in one go from sorted keys, then extended key by key, keeps
// agreeing with the map.
TEST(DoubleArrayTrie, BuildThenStore) {
    std::mt19937 rng(99);
    const std::string alphabet = "abc\xe4\xb8\xad\xe5\x9b\xbd";
    std::map<std::string, std::int32_t> model;
    for (int i = 0; i < 5000; ++i) {
        std::string key;
        const int len = 1 + static_cast<int>(rng() % 9);
        for (int k = 0; k < len; ++k) key += alphabet[rng() % alphabet.size()];
        model.emplace(key, i);
    }
    std::vector<std::pair<std::string_view, std::int32_t>> keys(model.begin(), model.end());
    DoubleArrayTrie t;
    t.store("stale", 1);
    t.build(keys);
    EXPECT_FALSE(t.lookup("stale"));  // build replaces the contents
    for (const auto& [k, v] : model) ASSERT_EQ(t.lookup(k), v);
    for (int i = 0; i < 3000; ++i) {
        std::string key;
        const int len = 1 + static_cast<int>(rng() % 9);
        for (int k = 0; k < len; ++k) key += alphabet[rng() % alphabet.size()];
        t.store(key, 100000 + i);
        model[key] = 100000 + i;
    }
    for (const auto& [k, v] : model) ASSERT_EQ(t.lookup(k), v);
    DoubleArrayTrie empty;
    empty.build({});
    EXPECT_FALSE(empty.lookup("a"));
    EXPECT_TRUE(matches(empty, "abc").empty());
}
