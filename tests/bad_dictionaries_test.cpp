// Every way a dictionary can fail to load, through the exports: the report
// on standard error, a null handle from morvik_with_dict, and a segmenter
// that morvik_load_dict leaves exactly as it was. Files that are odd but
// valid (empty, NUL bytes, CR-only line ends, a word just under the line
// limit) load without a report. Memory of the failed loads is checked by the sanitizer build.
// The files are those of tests/data/bad_dictionaries.txt, which the PHP
// package's tests read too.
// The engine's look at a failed file names the line and word at fault.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/dictionary/dict_file_check.hpp"
#include "morvik.h"

namespace fs = std::filesystem;

namespace {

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

// One case of tests/data/bad_dictionaries.txt, whose head says what the
// keys mean.
struct BadDictCase {
    std::string name;
    // How the file is made: ("bytes", text), ("lines", count) or
    // ("repeat", count + " " + text), in order.
    std::vector<std::pair<std::string, std::string>> parts;
    std::string path;    // empty: the file made of the parts
    std::string report;  // the whole of standard error; empty when none
    std::size_t line = 0;  // 0: none named
    std::string word;      // empty: none named
    std::string error;  // what is wrong with the case as written

    bool loads() const { return report.empty(); }

    std::string content() const {
        std::string out;
        for (const auto& [kind, value] : parts) {
            if (kind == "bytes") {
                out += value;
            } else if (kind == "lines") {
                out += good_lines(std::stoul(value));
            } else {
                const std::size_t space = value.find(' ');
                for (std::size_t n = std::stoul(value.substr(0, space)); n > 0; --n) out += value.substr(space + 1);
            }
        }
        return out;
    }

    // Makes the file (or whatever the path names) and returns its path.
    std::string make(const ScratchDir& dir) const {
        if (path == "directory") {
            fs::create_directories(dir.path("folder"));
            return dir.path("folder");
        }
        if (path == "missing") return dir.path("missing.txt");
        if (!path.empty() && path != "unreadable") return path;
        const std::string made = dir.write(path.empty() ? "d.txt" : "unreadable.txt", content());
        if (path == "unreadable") chmod(made.c_str(), 0);
        return made;
    }
};

std::ostream& operator<<(std::ostream& os, const BadDictCase& c) { return os << c.name; }

// \n \r \t \0 \\ and \xHH; an empty result and a false flag for a bad escape.
std::pair<std::string, bool> unescape(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i == text.size()) return {"", false};
        switch (text[i]) {
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            case '0': out += '\0'; break;
            case '\\': out += '\\'; break;
            case 'x':
                if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                    !std::isxdigit(static_cast<unsigned char>(text[i + 2]))) {
                    return {"", false};
                }
                out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
                i += 2;
                break;
            default: return {"", false};
        }
    }
    return {out, true};
}

bool is_count(const std::string& text) {
    return !text.empty() && text.size() < 10 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

BadDictCase unreadable_table(const std::string& name, const std::string& error) {
    BadDictCase c;
    c.name = name;
    c.error = error;
    return c;
}

std::vector<BadDictCase> read_cases(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return {unreadable_table("TableIsMissing", "cannot read " + file)};
    std::vector<BadDictCase> cases;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        if (line.empty() || line[0] == '#') continue;
        const std::size_t space = line.find(' ');
        const std::string key = line.substr(0, space);
        const std::string value = space == std::string::npos ? "" : line.substr(space + 1);
        const std::string where = file + ":" + std::to_string(number) + ": ";
        if (key == "case") {
            cases.emplace_back().name = value;
            continue;
        }
        if (cases.empty()) return {unreadable_table("TableStartsWithoutACase", where + line)};
        BadDictCase& c = cases.back();
        auto [text, well_escaped] = unescape(value);
        if (key == "bytes" && well_escaped) {
            c.parts.emplace_back(key, text);
        } else if (key == "lines" && is_count(value)) {
            c.parts.emplace_back(key, value);
        } else if (const std::string count = value.substr(0, value.find(' '));
                   key == "repeat" && is_count(count) && count != value && well_escaped) {
            c.parts.emplace_back(key, count + " " + unescape(value.substr(count.size() + 1)).first);
        } else if (key == "path" && !value.empty()) {
            c.path = value;
        } else if (key == "report" && !value.empty()) {
            c.report = value + "\n";
        } else if (key == "line" && is_count(value)) {
            c.line = std::stoul(value);
        } else if (key == "word" && !value.empty()) {
            c.word = value;
        } else if (key != "reason") {
            c.error = where + "cannot read this line: " + line;
        }
    }
    return cases;
}

const std::vector<BadDictCase> kCases = read_cases(MORVIK_SOURCE_DIR "/tests/data/bad_dictionaries.txt");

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
    if (c.path != "unreadable") return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (f) std::fclose(f);
    return f != nullptr;
}

TEST_P(BadDictionaries, AreReportedAndChangeNothing) {
    const BadDictCase& c = GetParam();
    ASSERT_EQ(c.error, "");
    ScratchDir dir;
    const std::string path = c.make(dir);
    if (opens_though_unreadable(c, path)) {
        GTEST_SKIP() << "the file opens despite mode 000 (running as root?): no permission error to test";
    }

    ::testing::internal::CaptureStderr();
    Morvik* loaded = morvik_with_dict(path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report) << "morvik_with_dict";
    EXPECT_EQ(loaded != nullptr, c.loads());
    morvik_free(loaded);

    Morvik* m = fixed_segmenter(dir);
    ASSERT_NE(m, nullptr);
    const auto before = observe(m);
    ::testing::internal::CaptureStderr();
    morvik_load_dict(m, path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report) << "morvik_load_dict";
    if (!c.loads()) {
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
    ASSERT_EQ(c.error, "");
    const std::optional<morvik::Error> error = morvik::dict_file_failure(path);
    ASSERT_EQ(!error, c.loads());
    if (!error) return;
    const bool opened = c.report.starts_with("加载字典文件失败: ");
    EXPECT_EQ(opened ? "加载字典文件失败: " + error->debug() + "\n" : "打开字典文件失败: " + error->display() + "\n",
              c.report);
    EXPECT_EQ(error->line(), c.line == 0 ? std::nullopt : std::optional<std::uint64_t>(c.line));
    EXPECT_EQ(error->word(), c.word.empty() ? std::nullopt : std::optional<std::string>(c.word));
}

INSTANTIATE_TEST_SUITE_P(Files, BadDictionaries, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return info.param.name; });

// The line a case names is the first one refused: the file cut before it
// loads, and cut after it fails with the whole file's report.
TEST(BadDictionaries, TheNamedLineIsTheFirstRefused) {
    for (const BadDictCase& c : kCases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.error, "");
        if (c.line == 0 || !c.path.empty()) continue;
        const std::string content = c.content();
        std::vector<std::size_t> ends;  // where each line ends, its line feed included
        for (std::size_t end = 0; ends.size() < c.line && end < content.size();) {
            const std::size_t feed = content.find('\n', end);
            end = feed == std::string::npos ? content.size() : feed + 1;
            ends.push_back(end);
        }
        ASSERT_EQ(ends.size(), c.line) << "the file has fewer lines";
        ScratchDir dir;
        const std::pair<std::size_t, std::string> cuts[] = {{c.line == 1 ? 0 : ends[c.line - 2], ""},
                                                           {ends[c.line - 1], c.report}};
        for (const auto& [length, report] : cuts) {
            ::testing::internal::CaptureStderr();
            Morvik* m = morvik_with_dict(dir.write("cut.txt", content.substr(0, length)).c_str());
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), report) << "the first " << length << " bytes";
            EXPECT_EQ(m != nullptr, report.empty());
            morvik_free(m);
        }
    }
}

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
