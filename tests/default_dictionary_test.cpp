// The shipped dictionary, through the exports: traditional spellings,
// Taiwan's included, are cut as their simplified words are.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "morvik.h"

namespace {

using Words = std::vector<std::string>;

// Copies each word into its own string by pointer and length before the C result is freed, so the
// returned list stays valid afterwards.
Words cut(const Morvik* m, const std::string& text, bool hmm) {
    CMorvikWords* words = morvik_cut(m, text.data(), text.size(), hmm);
    Words out;
    for (std::uint64_t i = 0; i < words->len; ++i) out.emplace_back(words->words[i].data, words->words[i].len);
    morvik_words_free(words);
    return out;
}

// Tags with the HMM off and gives a tag only if the word comes back whole: 台灣 split into 台 and 灣
// has len 2 and yields "(cut)", not the first piece's tag.
std::string tag_of(const Morvik* m, const std::string& word) {
    CMorvikTags* tags = morvik_tag(m, word.data(), word.size(), false);
    std::string out = tags->len == 1 ? std::string(tags->tags[0].tag.data, tags->tags[0].tag.len) : "(cut)";
    morvik_tags_free(tags);
    return out;
}

class DefaultDictionary : public ::testing::Test {
protected:
    // Loaded once and shared by the suite's tests, which take it as const.
    static void SetUpTestSuite() { m_ = morvik_with_dict(MORVIK_SOURCE_DIR "/data/dict.txt"); }
    static void TearDownTestSuite() {
        morvik_free(m_);
        m_ = nullptr;
    }
    static Morvik* m_;
};

Morvik* DefaultDictionary::m_ = nullptr;

TEST_F(DefaultDictionary, TaiwanSpellingsAreWordsWithTheirSimplifiedWordsTags) {
    // A failed assertion ends the test here, before a null handle reaches the calls below.
    ASSERT_NE(m_, nullptr);
    struct Case {
        const char* text;
        Words words;
    };
    const Case cases[] = {
        {"我在台灣", {"我", "在", "台灣"}},               // 臺灣 respelled
        {"看台視", {"看", "台視"}},                        // 臺視 respelled
        {"他為什麼去台灣", {"他", "為什麼", "去", "台灣"}},  // 爲什麼's Taiwan variant
        {"他爲什麼去臺灣", {"他", "爲什麼", "去", "臺灣"}},  // the usual forms stay
    };
    for (const Case& c : cases) {
        for (const bool hmm : {false, true}) {
            EXPECT_EQ(cut(m_, c.text, hmm), c.words) << c.text << (hmm ? " with the HMM" : " without it");
        }
    }
    // Traditional spelling first, then simplified; the two tags are compared with each other, so
    // no tag value is fixed here.
    const char* pairs[][2] = {{"台灣", "台湾"}, {"台視", "台视"}, {"為什麼", "为什么"}};
    for (const auto& pair : pairs) EXPECT_EQ(tag_of(m_, pair[0]), tag_of(m_, pair[1])) << pair[0];
}

}  // namespace
