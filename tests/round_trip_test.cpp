// The words of a precise cut, joined, give back the converted text: for
// arbitrary caller bytes, through the C interface.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/text/utf8.hpp"
#include "morvik.h"

// Random byte strings, some of them malformed UTF-8, are cut with the HMM off and on by one shared
// segmenter, and the joined words are compared with what to_text_lossy makes of the same bytes.
// The fixed seed makes a failing input repeat.
TEST(RoundTrip, PreciseCutOfArbitraryBytesJoinsToTheConvertedText) {
    const std::string dict_text = "中国 10\n中国人 5\n人民 8\nab 2\n";
    Morvik* m = morvik_empty();
    // A segmenter with words, built from a file like any caller's.
    const std::string path = ::testing::TempDir() + "round_trip_dict.txt";
    {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(dict_text.data(), 1, dict_text.size(), f);
        // Closing flushes the buffered text, so the load below reads the whole dictionary.
        std::fclose(f);
    }
    morvik_load_dict(m, path.c_str());
    // Neighbouring pieces can combine: "\xE4\xB8" followed by "\x80" forms the valid character
    // U+4E00, while either alone is malformed.
    const std::string pieces[] = {"中", "国", "人", "民", "a", "b", "1", ".", " ", "\r\n", "\n",
                                  "\xE4\xB8", "\xFF", "\x80", "\xF0\x9F\x98\x80", "，",
                                  std::string(1, '\0'), "\xED\xA0\x80", "\u3000"};
    std::mt19937 rng(11);
    for (int i = 0; i < 2000; ++i) {
        std::string bytes;
        const int len = static_cast<int>(rng() % 30);
        for (int k = 0; k < len; ++k) bytes += pieces[rng() % std::size(pieces)];
        std::string storage;
        const std::string expected(morvik::utf8::to_text_lossy(bytes, storage));
        for (bool hmm : {false, true}) {
            CMorvikWords* words = morvik_cut(m, bytes.data(), bytes.size(), hmm);
            std::string joined;
            for (std::uint64_t w = 0; w < words->len; ++w) {
                // An empty word would leave the joined text unchanged, so the comparison below
                // could not notice it.
                ASSERT_GT(words->words[w].len, 0u);
                joined.append(words->words[w].data, words->words[w].len);
            }
            // Freed before the assertion, which leaves the test on failure; joined holds its own
            // copy.
            morvik_words_free(words);
            ASSERT_EQ(joined, expected) << ::testing::PrintToString(bytes);
        }
    }
    morvik_free(m);
    std::remove(path.c_str());
}
