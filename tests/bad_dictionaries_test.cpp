// Every way a dictionary can fail to load, through the exports: the report
// on standard error, a null handle from morvik_with_dict, and a segmenter
// that morvik_load_dict leaves exactly as it was. Files that are odd but
// valid (empty, NUL bytes, CR-only line ends, a word just under the line
// limit) load without a report. Memory of the failed loads is checked by the sanitizer build.
// The engine's look at a failed file names the line and word at fault.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/dictionary/dict_file_check.hpp"
#include "morvik.h"

namespace fs = std::filesystem;

namespace {

const std::string kInvalidUtf8Report =
    "加载字典文件失败: Io(Custom { kind: InvalidData, error: \"stream did not contain valid UTF-8\" })\n";
const std::string kLineTooLongReport =
    "加载字典文件失败: Io(Custom { kind: InvalidData, error: \"a line is longer than the limit of 4194304 bytes "
    "(4 MiB)\" })\n";
const std::string kBadDigitReport = "加载字典文件失败: InvalidDictEntry(\"invalid digit found in string\")\n";

// Words of many good lines: two distinct ideographs each, none of them in
// the fixed dictionary below.
std::string good_lines(std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        for (const char32_t cp : {char32_t(0x5000 + 2 * (i % 8000)), char32_t(0x5001 + 2 * (i % 8000))}) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
        out += ' ';
        out += std::to_string(i + 1);
        out += " n\n";
    }
    return out;
}

// A string literal with its NUL bytes.
template <std::size_t N>
std::string bytes(const char (&literal)[N]) {
    return std::string(literal, N - 1);
}

constexpr std::size_t kTenMegabytes = 10u << 20;

class ScratchDir {
public:
    // Named by process as well: ctest runs every test in a process of its own,
    // several at once.
    ScratchDir()
        : path_(fs::path(::testing::TempDir()) /
                ("morvik-bad-dict-" + std::to_string(getpid()) + "-" + std::to_string(counter_++))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ignored;
        fs::permissions(path_ / "unreadable.txt", fs::perms::owner_all, ignored);
        fs::remove_all(path_, ignored);
    }
    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream(path_ / name, std::ios::binary) << content;
        return (path_ / name).string();
    }
    std::string path(const std::string& name) const { return (path_ / name).string(); }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

struct BadDictCase {
    const char* name;
    // Makes the file (or whatever the path names) and returns its path.
    std::function<std::string(const ScratchDir&)> make;
    bool loads;
    std::string report;  // the whole of standard error; empty when none
    // The line (from 1) and the word the engine's error names, when it
    // names them.
    std::optional<std::uint64_t> line = std::nullopt;
    std::optional<std::string> word = std::nullopt;
};

std::ostream& operator<<(std::ostream& os, const BadDictCase& c) { return os << c.name; }

const BadDictCase kCases[] = {
    {"InvalidUtf8OnLine1", [](const ScratchDir& d) { return d.write("d.txt", "\xff\xfe 5\n中国 3\n"); },
     false, kInvalidUtf8Report, 1},
    // A bad last line of a file small enough to be read whole: the reader
    // works on its own copy of the lines there.
    {"InvalidUtf8OnTheLastLineOfASmallFile",
     [](const ScratchDir& d) { return d.write("d.txt", "\x01中国 5\n\xff\n"); }, false, kInvalidUtf8Report, 2},
    {"InvalidUtf8OnLine10000",
     [](const ScratchDir& d) { return d.write("d.txt", good_lines(9999) + "坏\xe4\xb8 1\n" + good_lines(10)); },
     false, kInvalidUtf8Report, 10000},
    {"BadFrequencyAfterManyGoodLines",
     [](const ScratchDir& d) { return d.write("d.txt", good_lines(50000) + "中国 12x\n"); }, false,
     kBadDigitReport, 50001, "中国"},
    {"FrequencyTooLarge", [](const ScratchDir& d) { return d.write("d.txt", "中国 18446744073709551616\n"); },
     false, "加载字典文件失败: InvalidDictEntry(\"number too large to fit in target type\")\n", 1, "中国"},
    {"FrequencySignOnly", [](const ScratchDir& d) { return d.write("d.txt", "中国 3\n人民 +\n"); }, false,
     "加载字典文件失败: InvalidDictEntry(\"cannot parse integer from empty string\")\n", 2, "人民"},
    {"NegativeFrequency", [](const ScratchDir& d) { return d.write("d.txt", "中国 -3\n"); }, false,
     kBadDigitReport, 1, "中国"},
    // A line over the limit stops the load before its end is read, so what
    // the end holds is never looked at.
    {"TenMegabyteLineEndingInABadFrequency",
     [](const ScratchDir& d) { return d.write("d.txt", "中国 3\n" + std::string(kTenMegabytes, 'w') + " 1O\n"); },
     false, kLineTooLongReport, 2},
    {"TenMegabyteLineEndingInsideACharacter",
     [](const ScratchDir& d) { return d.write("d.txt", std::string(kTenMegabytes, 'w') + " 1 n\xe4\xb8"); },
     false, kLineTooLongReport, 1},
    {"TenMegabyteWord",
     [](const ScratchDir& d) { return d.write("d.txt", "中国 3\n" + std::string(kTenMegabytes, 'w') + " 7 n\n"); },
     false, kLineTooLongReport, 2},
    {"WordJustUnderTheLineLimit",
     [](const ScratchDir& d) {
         return d.write("d.txt", "中国 3\n" + std::string((4u << 20) - 4, 'w') + " 7\r\n");
     },
     true, ""},
    // An endless line: without the limit this fills memory until the
    // process dies.
    {"EndlessLine", [](const ScratchDir&) { return std::string("/dev/zero"); }, false, kLineTooLongReport, 1},
    {"NulInsideAFrequency", [](const ScratchDir& d) { return d.write("d.txt", bytes("中国 1\0 n\n")); },
     false, kBadDigitReport, 1, "中国"},
    {"NulBytesInWords",
     [](const ScratchDir& d) { return d.write("d.txt", bytes("a\0b 5 n\n\0\0\0\n中国 2")); }, true,
     ""},
    // A bad line in the middle of a file read in several runs, and one after
    // a byte-order mark, which is no line of its own.
    {"BadFrequencyBetweenManyGoodLines",
     [](const ScratchDir& d) { return d.write("d.txt", good_lines(50000) + "坏人 1x\n" + good_lines(50000)); },
     false, kBadDigitReport, 50001, "坏人"},
    {"BadFrequencyAfterAByteOrderMark",
     [](const ScratchDir& d) { return d.write("d.txt", "\xEF\xBB\xBF中国 3\n人民 x\n"); }, false,
     kBadDigitReport, 2, "人民"},
    {"Directory",
     [](const ScratchDir& d) {
         fs::create_directories(d.path("folder"));
         return d.path("folder");
     },
     false, "加载字典文件失败: Io(Os { code: 21, kind: IsADirectory, message: \"Is a directory\" })\n"},
    {"Unreadable",
     [](const ScratchDir& d) {
         const std::string p = d.write("unreadable.txt", "中国 3\n");
         chmod(p.c_str(), 0);
         return p;
     },
     false, "打开字典文件失败: Permission denied (os error 13)\n"},
    {"Missing", [](const ScratchDir& d) { return d.path("missing.txt"); }, false,
     "打开字典文件失败: No such file or directory (os error 2)\n"},
    {"EmptyFile", [](const ScratchDir& d) { return d.write("d.txt", ""); }, true, ""},
    {"CarriageReturnLineEnds", [](const ScratchDir& d) { return d.write("d.txt", "中国 5\r人民 3\r北京 2\r"); },
     true, ""},
};

// The observable state of a segmenter on a few texts: cuts, tags and
// suggested frequencies, including words of the bad files.
std::vector<std::string> observe(const Morvik* m) {
    static const std::string kTexts[] = {"中国人民在北京", "倀倁 倂倃 wwww", "a b 中国", "坏 人民"};
    std::vector<std::string> out;
    for (const std::string& t : kTexts) {
        for (const bool hmm : {false, true}) {
            CMorvikWords* w = morvik_cut(m, t.data(), t.size(), hmm);
            for (std::uint64_t i = 0; i < w->len; ++i) out.emplace_back(w->words[i].data, w->words[i].len);
            morvik_words_free(w);
            out.emplace_back("|");
        }
        CMorvikWords* all = morvik_cut_all(m, t.data(), t.size());
        for (std::uint64_t i = 0; i < all->len; ++i) out.emplace_back(all->words[i].data, all->words[i].len);
        morvik_words_free(all);
        CMorvikTags* tags = morvik_tag(m, t.data(), t.size(), false);
        for (std::uint64_t i = 0; i < tags->len; ++i) out.emplace_back(tags->tags[i].tag.data, tags->tags[i].tag.len);
        morvik_tags_free(tags);
        out.push_back(std::to_string(morvik_suggest_freq(m, t.data(), t.size())));
    }
    return out;
}

// A segmenter with words from a file and from morvik_add_word.
Morvik* fixed_segmenter(const ScratchDir& dir) {
    Morvik* m = morvik_with_dict(dir.write("fixed.txt", "中国 10 ns\n人民 8 n\n北京 6 ns\n").c_str());
    if (m) morvik_add_word(m, "坏人", 6, 4, "n", 1);
    return m;
}

class BadDictionaries : public ::testing::TestWithParam<BadDictCase> {};

// Whether the case's file of mode 000 opens all the same (for root).
bool opens_though_unreadable(const BadDictCase& c, const std::string& path) {
    if (std::string(c.name) != "Unreadable") return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

TEST_P(BadDictionaries, AreReportedAndChangeNothing) {
    const BadDictCase& c = GetParam();
    ScratchDir dir;
    const std::string path = c.make(dir);
    if (opens_though_unreadable(c, path)) {
        GTEST_SKIP() << "the file opens despite mode 000 (running as root?): no permission error to test";
    }

    ::testing::internal::CaptureStderr();
    Morvik* loaded = morvik_with_dict(path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report) << "morvik_with_dict";
    EXPECT_EQ(loaded != nullptr, c.loads);
    morvik_free(loaded);

    Morvik* m = fixed_segmenter(dir);
    ASSERT_NE(m, nullptr);
    const auto before = observe(m);
    ::testing::internal::CaptureStderr();
    morvik_load_dict(m, path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report) << "morvik_load_dict";
    if (!c.loads) {
        EXPECT_EQ(observe(m), before) << "a failed load changed the segmenter";
    }
    morvik_free(m);
}

// The engine's look at the file gives the failure the exports reported,
// with the line and the word at fault.
TEST_P(BadDictionaries, TheEngineNamesTheLineAndWord) {
    const BadDictCase& c = GetParam();
    ScratchDir dir;
    const std::string path = c.make(dir);
    if (opens_though_unreadable(c, path)) {
        GTEST_SKIP() << "the file opens despite mode 000 (running as root?): no permission error to test";
    }
    const std::optional<morvik::Error> error = morvik::dict_file_failure(path);
    ASSERT_EQ(!error, c.loads);
    if (!error) return;
    const bool opened = c.report.starts_with("加载字典文件失败: ");
    EXPECT_EQ(opened ? "加载字典文件失败: " + error->debug() + "\n" : "打开字典文件失败: " + error->display() + "\n",
              c.report);
    EXPECT_EQ(error->line(), c.line);
    EXPECT_EQ(error->word(), c.word);
}

INSTANTIATE_TEST_SUITE_P(Files, BadDictionaries, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BadDictionaries, NullOrNonUtf8PathsAreReported) {
    ScratchDir dir;
    Morvik* m = fixed_segmenter(dir);
    ASSERT_NE(m, nullptr);
    const auto before = observe(m);
    const std::string not_utf8 = dir.path("\xff.txt");
    const std::string not_utf8_report = "字典文件路径错误: invalid utf-8 sequence of 1 bytes from index " +
                                        std::to_string(not_utf8.size() - 5) + "\n";
    const std::string null_report = "字典文件路径错误: the path pointer is null\n";
    for (const auto& [path, report] : {std::pair{not_utf8.c_str(), not_utf8_report},
                                       std::pair{static_cast<const char*>(nullptr), null_report}}) {
        ::testing::internal::CaptureStderr();
        EXPECT_EQ(morvik_with_dict(path), nullptr);
        morvik_load_dict(m, path);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), report + report);
    }
    EXPECT_EQ(observe(m), before);
    morvik_free(m);
}

// A file that starts with two byte-order marks: the first is skipped, the
// second belongs to the first word, whether the file makes a segmenter or
// is loaded into one.
TEST(BadDictionaries, TwoByteOrderMarksLoadAlikeByEitherCall) {
    ScratchDir dir;
    const std::string path = dir.write("marks.txt", "\xEF\xBB\xBF\xEF\xBB\xBF中国 5 x\n");
    Morvik* made = morvik_with_dict(path.c_str());
    ASSERT_NE(made, nullptr);
    Morvik* loaded = morvik_empty();
    morvik_load_dict(loaded, path.c_str());
    for (const Morvik* m : {made, loaded}) {
        EXPECT_EQ(morvik_suggest_freq(m, "\xEF\xBB\xBF中国", 9), 5u);
        EXPECT_EQ(morvik_suggest_freq(m, "中国", 6), 1u) << "中国 is not a word of the file";
    }
    morvik_free(made);
    morvik_free(loaded);
}

// Odd files that load: what they hold, by the format's rules.
TEST(BadDictionaries, OddButValidFilesLoadByTheFormatRules) {
    ScratchDir dir;
    auto full_cut = [](const Morvik* m, const std::string& text) {
        std::vector<std::string> out;
        CMorvikWords* w = morvik_cut_all(m, text.data(), text.size());
        for (std::uint64_t i = 0; i < w->len; ++i) out.emplace_back(w->words[i].data, w->words[i].len);
        morvik_words_free(w);
        return out;
    };
    // Lines end at line feeds only: CR-only line ends make one line, whose
    // first field is the word, the second its frequency, the third its tag
    // and the rest is ignored.
    Morvik* cr = morvik_with_dict(dir.write("cr.txt", "中国 5\r人民 3\r北京 2\r").c_str());
    ASSERT_NE(cr, nullptr);
    EXPECT_EQ(full_cut(cr, "中国人民北京"), std::vector<std::string>{"中国"});
    CMorvikTags* tags = morvik_tag(cr, "中国", 6, false);
    ASSERT_EQ(tags->len, 1u);
    EXPECT_EQ(std::string(tags->tags[0].tag.data, tags->tags[0].tag.len), "人民");
    morvik_tags_free(tags);
    morvik_free(cr);

    // NUL is a character like any other, not white space.
    Morvik* nul = morvik_with_dict(dir.write("nul.txt", bytes("中\0国 5\n中国 2\n")).c_str());
    ASSERT_NE(nul, nullptr);
    EXPECT_EQ(full_cut(nul, "中国"), std::vector<std::string>{"中国"});
    EXPECT_EQ(morvik_suggest_freq(nul, "中\0国", 7), 5u);  // a known word: its own frequency at least
    morvik_free(nul);
}

}  // namespace
