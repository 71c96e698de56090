#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "morvik.h"

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

namespace {

std::string utf8_of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

class TempDir {
public:
    TempDir() {
        path_ = fs::temp_directory_path() /
                ("morvik-test-" + std::to_string(reinterpret_cast<std::uintptr_t>(this)) + "-" +
                 std::to_string(counter_++));
        fs::create_directories(path_);
    }
    ~TempDir() { fs::remove_all(path_); }
    std::string write(const std::string& name, const std::string& content) const {
        const fs::path p = path_ / fs::u8path(name);
        std::ofstream(p, std::ios::binary) << content;
        return utf8_of(p);
    }
    std::string path(const std::string& name) const { return utf8_of(path_ / fs::u8path(name)); }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

Words to_words(CMorvikWords* list) {
    Words out;
    for (std::uint64_t i = 0; i < list->len; ++i) {
        out.emplace_back(list->words[i].data, list->words[i].len);
    }
    morvik_words_free(list);
    return out;
}

Words cut(const Morvik* m, const std::string& text, bool hmm = false) {
    return to_words(morvik_cut(m, text.data(), text.size(), hmm));
}

}  // namespace

TEST(Exports, DictionaryFailuresAreReportedInOrder) {
    TempDir dir;
    struct Case {
        const char* name;
        std::string path;
        std::string expected_report;
    };
    const std::string bad_freq = dir.write("bad.txt", "中国 1\n人 -3\n");
    const std::string bad_utf8 = dir.write("utf8.txt", "中国 1\n\xff\n");
    const Case cases[] = {
        {"path not UTF-8", "/no/such/\xff\xfe.txt",
         "字典文件路径错误: invalid utf-8 sequence of 1 bytes from index 9\n"},
        {"path cut inside a character", "/no/such/\xe4\xb8",
         "字典文件路径错误: incomplete utf-8 byte sequence from index 9\n"},
        {"missing file", dir.path("missing.txt"),
         "打开字典文件失败: No such file or directory (os error 2)\n"},
        {"bad frequency", bad_freq,
         "加载字典文件失败: InvalidDictEntry(\"invalid digit found in string\")\n"},
        {"invalid UTF-8 line", bad_utf8,
         "加载字典文件失败: Io(Custom { kind: InvalidData, error: \"stream did not contain "
         "valid UTF-8\" })\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::testing::internal::CaptureStderr();
        Morvik* m = morvik_with_dict(c.path.c_str());
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(report, c.expected_report);
    }
}

TEST(Exports, DirectoryFailsWhileReading) {
    TempDir dir;
    ::testing::internal::CaptureStderr();
    Morvik* m = morvik_with_dict(dir.path("").c_str());
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m, nullptr);
    EXPECT_NE(report.find("加载字典文件失败: Io(Os { code: 21, kind: IsADirectory"), std::string::npos)
        << report;
}

TEST(Exports, EmptyFileGivesASegmenterWithoutWords) {
    TempDir dir;
    Morvik* m = morvik_with_dict(dir.write("empty.txt", "").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(to_words(morvik_cut_all(m, "中国", 6)), Words{});
    morvik_free(m);
}

TEST(Exports, LoadDictAddsWordsAndAFailedLoadChangesNothing) {
    TempDir dir;
    Morvik* m = morvik_with_dict(dir.write("main.txt", "中国 10\n人 5\n").c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(cut(m, "中国人"), (Words{"中国", "人"}));

    // The first line alone would change the cut; the bad third line must
    // keep the whole file out.
    ::testing::internal::CaptureStderr();
    morvik_load_dict(m, dir.write("bad.txt", "中国人 1000\n国 1\n国人 x\n").c_str());
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("加载字典文件失败"), std::string::npos);
    EXPECT_EQ(cut(m, "中国人"), (Words{"中国", "人"}));
    EXPECT_EQ(to_words(morvik_cut_all(m, "中国人", 9)), (Words{"中国", "人"}));

    morvik_load_dict(m, dir.write("user.txt", "中国人 1000\n").c_str());
    EXPECT_EQ(cut(m, "中国人"), (Words{"中国人"}));
    morvik_free(m);
}

TEST(Exports, PathsWithChineseFolders) {
    TempDir dir;
    fs::create_directories(fs::u8path(dir.path("词典")));
    const std::string path = dir.write("词典/用户.txt", "中国 3\n");
    Morvik* m = morvik_with_dict(path.c_str());
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(cut(m, "中国"), (Words{"中国"}));
    morvik_free(m);
}

TEST(Exports, CallerTextRule) {
    Morvik* m = morvik_empty();
    // Length 0 never reads the pointer.
    CMorvikWords* empty = morvik_cut(m, reinterpret_cast<const char*>(0x1), 0, true);
    EXPECT_EQ(empty->len, 0u);
    EXPECT_NE(empty->words, nullptr);
    morvik_words_free(empty);
    // Only the counted bytes are cut.
    EXPECT_EQ(to_words(morvik_cut(m, "abcdefgh", 4, false)), (Words{"abcd"}));
    // Ill-formed bytes become U+FFFD, one per maximal subpart.
    EXPECT_EQ(cut(m, "a\xE4\xB8z\xF0\x80\x80", true),
              (Words{"a", "\xEF\xBF\xBD", "z", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"}));
    // A zero byte is text like any other.
    const std::string with_zero("a\0b", 3);
    EXPECT_EQ(cut(m, with_zero), (Words{"a", std::string(1, '\0'), "b"}));
    morvik_free(m);
}

TEST(Exports, StringOwnershipAndListLifetime) {
    Morvik* m = morvik_empty();
    CMorvikWords* list = morvik_cut(m, "甲 乙", 7, false);
    morvik_free(m);  // the list does not depend on the segmenter
    ASSERT_EQ(list->len, 3u);
    EXPECT_EQ(std::string(list->words[2].data, list->words[2].len), "乙");
    for (std::uint64_t i = 0; i < list->len; ++i) EXPECT_TRUE(list->words[i].owned);
    morvik_str_free(&list->words[0]);
    EXPECT_EQ(list->words[0].data, nullptr);
    EXPECT_EQ(list->words[0].len, 0u);
    EXPECT_FALSE(list->words[0].owned);
    morvik_str_free(&list->words[0]);  // harmless the second time
    morvik_str_free(nullptr);
    morvik_words_free(list);  // releases the rest exactly once
    morvik_words_free(nullptr);
    morvik_free(nullptr);
}

TEST(Exports, NullHandlesAreReportedAndGiveEmptyResults) {
    ::testing::internal::CaptureStderr();
    CMorvikWords* a = morvik_cut(nullptr, "中国", 6, true);
    CMorvikWords* b = morvik_cut_all(nullptr, "中国", 6);
    morvik_load_dict(nullptr, "/dev/null");
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(a->len, 0u);
    EXPECT_EQ(b->len, 0u);
    morvik_words_free(a);
    morvik_words_free(b);
    EXPECT_NE(report.find("morvik_cut: the segmenter handle is null"), std::string::npos);
    EXPECT_NE(report.find("morvik_cut_all: the segmenter handle is null"), std::string::npos);
    EXPECT_NE(report.find("morvik_load_dict: the segmenter handle is null"), std::string::npos);
}
