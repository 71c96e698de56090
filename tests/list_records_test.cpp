// Lists of every length around the point where their element arrays move
// from the list allocator's size classes to malloc blocks, for words,
// tokens and tags: each element intact, strings freed early on the way, and
// lists built on one thread released on another.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "morvik.h"

namespace {

// n characters, each a word of its own for a segmenter without words.
std::string chars(std::size_t n) {
    static const char* const pool[] = {"甲", "a", "乙", "1", "丙", "，", "丁"};
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += pool[i % 7];
    return text;
}

std::string str(const CMorvikStr& s) { return std::string(s.data, static_cast<std::size_t>(s.len)); }

TEST(ListRecords, EveryLengthAroundTheArrayThresholdKeepsItsElements) {
    Morvik* m = morvik_empty();
    ASSERT_NE(m, nullptr);
    for (int round = 0; round < 2; ++round) {
        std::vector<CMorvikWords*> words;
        std::vector<CMorvikTokens*> tokens;
        std::vector<CMorvikTags*> tags;
        for (std::size_t n = 0; n <= 70; ++n) {
            const std::string text = chars(n);
            words.push_back(morvik_cut(m, text.data(), text.size(), false));
            tokens.push_back(morvik_tokenize(m, text.data(), text.size(), 0, false));
            tags.push_back(morvik_tag(m, text.data(), text.size(), false));
        }
        // Checked only once all are built: a block handed out twice would
        // show as another list's bytes.
        std::thread releaser([&] {
            for (std::size_t n = 0; n <= 70; ++n) {
                const std::string text = chars(n);
                std::string joined;
                ASSERT_EQ(words[n]->len, n);
                for (std::size_t i = 0; i < n; ++i) {
                    joined += str(words[n]->words[i]);
                    if (i % 3 == 1) morvik_str_free(&words[n]->words[i]);
                }
                EXPECT_EQ(joined, text);
                ASSERT_EQ(tokens[n]->len, n);
                for (std::size_t i = 0; i < n; ++i) {
                    EXPECT_EQ(tokens[n]->tokens[i].start, i);
                    EXPECT_EQ(str(tokens[n]->tokens[i].word), str(tags[n]->tags[i].word));
                }
                ASSERT_EQ(tags[n]->len, n);
                morvik_words_free(words[n]);
                morvik_tokens_free(tokens[n]);
                morvik_tags_free(tags[n]);
            }
        });
        releaser.join();
    }
    morvik_free(m);
}

// Words of every byte length from 1 to 80, each followed by a comma: the
// full cut keeps a run of letters and digits whole. Every word's bytes are
// its own, exactly, whatever path copies a word of its length, and none
// reaches into its neighbour's block.
TEST(ListRecords, WordsOfEveryLengthAreCopiedExactly) {
    Morvik* m = morvik_empty();
    ASSERT_NE(m, nullptr);
    const std::string alnum = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::string> expected;
    std::string text;
    for (std::size_t n = 1; n <= 80; ++n) {
        std::string word;
        for (std::size_t i = 0; i < n; ++i) word += alnum[(n + 7 * i) % alnum.size()];
        text += word + ",";
        expected.push_back(word);
        expected.push_back(",");
    }
    CMorvikWords* words = morvik_cut_all(m, text.data(), text.size());
    ASSERT_EQ(words->len, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(str(words->words[i]), expected[i]) << i;
    morvik_words_free(words);
    morvik_free(m);
}

}  // namespace
