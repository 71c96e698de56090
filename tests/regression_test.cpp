// Inputs that once broke the library, found by the fuzz targets of
// tests/fuzz, kept as tests through the C interface.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "morvik.h"

namespace {

std::string write_temp(const std::string& name, const std::string& content) {
    const std::string path = ::testing::TempDir() + std::to_string(getpid()) + "-" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return path;
    std::fwrite(content.data(), 1, content.size(), f);
    std::fclose(f);
    return path;
}

std::vector<std::string> cut_all(const Morvik* m, const std::string& text) {
    CMorvikWords* list = morvik_cut_all(m, text.data(), text.size());
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < list->len; ++i) out.emplace_back(list->words[i].data, list->words[i].len);
    morvik_words_free(list);
    return out;
}

// A word of `chars` ideographs that cycles through 20,000 distinct ones, so
// that looking it up in a text of itself stays cheap.
std::string long_word(std::size_t chars) {
    std::string w;
    for (std::size_t i = 0; i < chars; ++i) {
        const char32_t cp = 0x4E00 + static_cast<char32_t>(i % 20000);
        w += static_cast<char>(0xE0 | (cp >> 12));
        w += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        w += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return w;
}

}  // namespace

// The trie was built by a recursion one level deep per byte of a key, so a
// dictionary word of about 5,000 bytes overflowed an 8 MB stack and ended
// the host process.
TEST(Regression, LongDictionaryWordsLoadWithoutExhaustingTheStack) {
    const std::string word = long_word(400'000);  // 1.2 MB
    const std::string path = write_temp("regression_long_word.txt", "中国 5\n" + word + " 3 n\n");

    Morvik* loaded = morvik_with_dict(path.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(cut_all(loaded, "中国"), std::vector<std::string>{"中国"});
    const auto found = cut_all(loaded, word);
    EXPECT_NE(std::find(found.begin(), found.end(), word), found.end());
    morvik_free(loaded);

    // The same through morvik_load_dict into a segmenter that has words.
    Morvik* m = morvik_empty();
    EXPECT_EQ(morvik_add_word(m, "北京", 6, 4, nullptr, 0), 4u);
    morvik_load_dict(m, path.c_str());
    const auto after_load = cut_all(m, "北京" + word);
    EXPECT_EQ(after_load.front(), "北京");
    EXPECT_NE(std::find(after_load.begin(), after_load.end(), word), after_load.end());
    morvik_free(m);
    std::remove(path.c_str());
}
