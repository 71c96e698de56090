// The keyword extractors' hash table and its keyed hash: SipHash against
// known answers, numbering in order of first occurrence whatever the key,
// and linear work on words that all collide under an unkeyed hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "engine/keywords/hash_index.hpp"
#include "engine/keywords/keyword_extract.hpp"
#include "engine/keywords/seeded_hash.hpp"
#include "engine/keywords/textrank.hpp"
#include "engine/keywords/tfidf.hpp"
#include "test_support.hpp"

using morvik::keywords::AllowedTags;
using morvik::keywords::HashIndex;
using morvik::keywords::HashKey;
using morvik::keywords::hash_probes_on_this_thread;
using morvik::keywords::siphash;

namespace {

std::vector<unsigned char> counting_bytes(std::size_t n) {
    std::vector<unsigned char> bytes(n);
    for (std::size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>(i);
    return bytes;
}

// A hasher over a key of the test's choosing.
struct KeyedWordHasher {
    HashKey key;
    std::uint64_t operator()(std::string_view word) const { return siphash<1, 3>(key, word.data(), word.size()); }
};

// The unkeyed hash the extractors' tables used before: anyone can compute
// it, and so pick words that share their low bits.
std::uint64_t unkeyed_hash(std::string_view word) {
    const auto mix64 = [](std::uint64_t h) {
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDULL;
        h ^= h >> 33;
        h *= 0xC4CEB9FE1A85EC53ULL;
        h ^= h >> 33;
        return h;
    };
    const char* p = word.data();
    std::size_t n = word.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ (static_cast<std::uint64_t>(n) * 0xC2B2AE3D27D4EB4FULL);
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        h = (h ^ chunk) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    if (n > 0) {
        std::uint64_t tail = 0;
        for (std::size_t i = 0; i < n; ++i) {
            tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        }
        h = (h ^ tail) * 0xC4CEB9FE1A85EC53ULL;
    }
    return mix64(h);
}

struct UnkeyedHasher {
    std::uint64_t operator()(std::string_view word) const { return unkeyed_hash(word); }
};

// `count` six-letter lower-case words whose unkeyed hashes agree in the low
// `bits` bits: they all land in one slot of any table of up to 2^bits
// slots, and each insertion probes past all the words before it.
std::vector<std::string> colliding_words(std::size_t count, int bits) {
    const std::uint64_t mask = (std::uint64_t{1} << bits) - 1;
    std::vector<std::string> words;
    std::string word(6, 'a');
    for (std::uint64_t n = 0; words.size() < count; ++n) {
        std::uint64_t digits = n;
        for (char& c : word) {
            c = static_cast<char>('a' + digits % 26);
            digits /= 26;
        }
        if ((unkeyed_hash(word) & mask) == 0) words.push_back(word);
    }
    return words;
}

}  // namespace

TEST(SipHash, KnownAnswers) {
    // SipHash-2-4 from its reference vectors (key 00..0F, message 00, 01,
    // ...); SipHash-1-3 as CPython computes it for bytes under a zero key.
    const HashKey reference{0x0706050403020100ULL, 0x0F0E0D0C0B0A0908ULL};
    const HashKey zero{0, 0};
    const struct {
        bool one_three;
        HashKey key;
        std::size_t length;
        std::uint64_t hash;
    } cases[] = {
        {false, reference, 0, 0x726FDB47DD0E0E31ULL},
        {false, reference, 8, 0x93F5F5799A932462ULL},
        {false, reference, 15, 0xA129CA6149BE45E5ULL},
        {true, zero, 15, 0xF30EB725BB91C9EAULL},
        {true, zero, 16, 0x8972188433A5C5B7ULL},
    };
    for (const auto& c : cases) {
        const auto bytes = counting_bytes(c.length);
        const std::uint64_t got = c.one_three ? siphash<1, 3>(c.key, bytes.data(), bytes.size())
                                              : siphash<2, 4>(c.key, bytes.data(), bytes.size());
        EXPECT_EQ(got, c.hash) << (c.one_three ? "1-3 " : "2-4 ") << c.length << " bytes";
    }
    EXPECT_EQ((siphash<1, 3>(zero, "abc", 3)), 0xC03BC3A0042630F2ULL);
}

TEST(PairHash, MultiplyFoldIsTheSameInPieces) {
    // The pieces stand in where there are no 128-bit integers; they must
    // give the same hashes.
    std::uint64_t x = 0x9E3779B97F4A7C15ULL;
    const std::uint64_t edges[] = {0, 1, 0xFFFFFFFFu, 0x100000000ULL, ~std::uint64_t{0}};
    for (const std::uint64_t a : edges) {
        for (const std::uint64_t b : edges) {
            EXPECT_EQ(morvik::keywords::multiply_fold(a, b), morvik::keywords::multiply_fold_in_pieces(a, b))
                << a << " " << b;
        }
    }
    for (int i = 0; i < 10000; ++i) {
        const std::uint64_t a = x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        const std::uint64_t b = x = x * 6364136223846793005ULL + 1442695040888963407ULL;
        ASSERT_EQ(morvik::keywords::multiply_fold(a, b), morvik::keywords::multiply_fold_in_pieces(a, b))
            << a << " " << b;
    }
}

TEST(HashIndex, NumbersKeysInOrderOfFirstOccurrenceWhateverTheKey) {
    // Through several doublings, with repeats, under three keys: the
    // numbers, and so everything the extractors derive from them, are the
    // same.
    std::vector<std::string> words;
    for (int i = 0; i < 3000; ++i) {
        std::string w = "w";
        w += std::to_string((i * 7919) % 1000);
        words.push_back(w);
    }
    std::vector<std::size_t> expected_ids;
    std::vector<std::string_view> expected_keys;
    for (const HashKey key : {HashKey{1, 2}, HashKey{0xDEADBEEF, 0}, morvik::keywords::process_hash_key()}) {
        HashIndex<std::string_view, KeyedWordHasher> index(4, KeyedWordHasher{key});
        std::vector<std::size_t> ids;
        for (const std::string& w : words) ids.push_back(index.id_of(w));
        ASSERT_EQ(index.size(), 1000u);
        for (std::size_t i = 0; i < 1000; ++i) {
            ASSERT_EQ(ids[i], i) << "the first thousand words are distinct";
            ASSERT_EQ(index.keys()[i], words[i]);
        }
        if (expected_ids.empty()) {
            expected_ids = ids;
            expected_keys = index.keys();
        }
        EXPECT_EQ(ids, expected_ids);
        EXPECT_EQ(index.keys(), expected_keys);
    }
}

TEST(HashIndex, WordsCollidingUnderAnUnkeyedHashCostLinearWork) {
    constexpr std::size_t kWords = 1000;
    const std::vector<std::string> words = colliding_words(kWords, 12);

    // The words do collide: the unkeyed table does quadratic work.
    {
        HashIndex<std::string_view, UnkeyedHasher> unkeyed(kWords);
        for (const std::string& w : words) unkeyed.id_of(w);
        ASSERT_GT(unkeyed.probes(), kWords * kWords / 4);
    }

    // The extractors number them, and TextRank pairs them, in linear work.
    std::string text;
    for (const std::string& w : words) {
        text += w;
        text += ' ';
    }
    const morvik::Morvik morvik = morvik::testing::dict_from("一二 100 n\n");
    const AllowedTags all({});
    const auto tfidf = morvik::keywords::TFIDF::with_idf_table(morvik, "一二 1");
    const auto textrank = morvik::keywords::TextRank::new_with_morvik(morvik);
    const struct {
        const char* name;
        std::size_t (*run)(const morvik::keywords::TFIDF&, const morvik::keywords::TextRank&, std::string_view,
                           const AllowedTags&);
    } extractors[] = {
        {"TF-IDF", [](const auto& t, const auto&, std::string_view s, const AllowedTags& a) {
             return t.candidates(s, a).size();
         }},
        {"TextRank", [](const auto&, const auto& r, std::string_view s, const AllowedTags& a) {
             return r.candidates(s, a).size();
         }},
    };
    for (const auto& e : extractors) {
        const std::uint64_t before = hash_probes_on_this_thread();
        const std::size_t candidates = e.run(tfidf, textrank, text, all);
        const std::uint64_t probes = hash_probes_on_this_thread() - before;
        EXPECT_GE(candidates, kWords) << e.name;
        // Every word and space is looked up once, and TextRank adds four
        // pairs per word; a handful of slots each.
        EXPECT_LT(probes, 40 * kWords) << e.name;
    }
}
