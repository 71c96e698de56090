// The C interface through its exports: dictionary failures, caller text,
// list ownership, null handles, every cut, tags, keywords and added words.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "morvik.h"

namespace fs = std::filesystem;
using Words = std::vector<std::string>;

namespace {

// On C++20 `u8string()` returns `char8_t` units, which the C interface and the gtest comparisons
// can't take, so the bytes are copied one by one into a plain string. The result is UTF-8 whatever
// the native path encoding is.
std::string utf8_of(const fs::path& p) {
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

// Owns one fresh directory under the system's temporary folder and deletes it with all its
// contents when the test leaves scope, also when an ASSERT returns early. The paths it hands out
// are UTF-8 strings, ready for the `const char*` arguments of the exports.
class TempDir {
public:
    // Each test runs in a process of its own, and under an emulator every
    // process has the same addresses: the name takes a random part, and a
    // directory that exists already is never shared.
    TempDir() {
        std::random_device random;
        // `create_directories` returns false when the directory is already there, so the loop
        // draws another name until it has made one itself. The counter moves on at each try, so
        // names differ within a process even if the random part repeats.
        do {
            path_ = fs::temp_directory_path() /
                    ("morvik-test-" + std::to_string(random()) + "-" + std::to_string(counter_++));
        } while (!fs::create_directories(path_));
    }
    ~TempDir() { fs::remove_all(path_); }
    // Writes `content` byte for byte and returns the full path. Binary mode keeps line ends and
    // ill-formed bytes such as 0xFF as given. The stream is a temporary, so the file is flushed
    // and closed before the path is returned and a loader can read it at once. A folder inside
    // `name` must exist beforehand, because opening a stream creates no directories.
    std::string write(const std::string& name, const std::string& content) const {
        const fs::path p = path_ / fs::u8path(name);
        std::ofstream(p, std::ios::binary) << content;
        return utf8_of(p);
    }
    // Only builds the name and doesn't touch the disk, so it can also name a file that is meant to
    // be missing. An empty name gives the directory itself, with a separator at the end.
    std::string path(const std::string& name) const { return utf8_of(path_ / fs::u8path(name)); }

private:
    fs::path path_;
    static inline int counter_ = 0;
};

// Takes over the list: it copies the words out, then releases the list, so the caller must not use
// the pointer afterwards. The pointer must not be null. Copying by length keeps zero bytes inside
// a word.
Words to_words(CMorvikWords* list) {
    Words out;
    for (std::uint64_t i = 0; i < list->len; ++i) {
        out.emplace_back(list->words[i].data, list->words[i].len);
    }
    morvik_words_free(list);
    return out;
}

// Passes the byte length of the text, not its character count; `hmm` stays off unless a test asks
// for it.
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
    // The first line is valid in both files and the second is not, so these cases also show that
    // one good entry doesn't rescue a file.
    const std::string bad_freq = dir.write("bad.txt", "中国 1\n人 -3\n");
    const std::string bad_utf8 = dir.write("utf8.txt", "中国 1\n\xff\n");
    // The cases follow the stages of a load: decoding the path, opening the file, then reading its
    // entries. "/no/such/" is 9 bytes long, so the first bad byte has index 9. 0xFF can't start a
    // character at all, which gives "invalid", while E4 B8 is the start of a three-byte character,
    // which gives "incomplete".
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
        // The call must stand between starting and ending the capture, because the null handle
        // carries no reason and the cause is told on stderr alone.
        Morvik* m = morvik_with_dict(c.path.c_str());
        const std::string report = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(m, nullptr);
        EXPECT_EQ(report, c.expected_report);
    }
}

// On Linux a directory can be opened for reading and fails only at the first read, with error 21
// (EISDIR). The report is therefore the one for loading, not the one for opening that a missing
// file gives.
TEST(Exports, DirectoryFailsWhileReading) {
    TempDir dir;
    ::testing::internal::CaptureStderr();
    Morvik* m = morvik_with_dict(dir.path("").c_str());
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(m, nullptr);
    // Only the start of the message is compared, up to the error kind.
    EXPECT_NE(report.find("加载字典文件失败: Io(Os { code: 21, kind: IsADirectory"), std::string::npos)
        << report;
}

// An empty dictionary is not a failure: the handle is valid and the segmenter just knows no words.
// `morvik_cut_all` lists dictionary words, so here it returns nothing, not the two single
// characters.
TEST(Exports, EmptyFileGivesASegmenterWithoutWords) {
    TempDir dir;
    Morvik* m = morvik_with_dict(dir.write("empty.txt", "").c_str());
    // ASSERT leaves the test on a null handle, so the calls below never receive one.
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
    // The full listing would reveal an entry that the best cut hides: 国 from the second line of
    // the bad file would appear here even if it never won a place in the cut.
    EXPECT_EQ(to_words(morvik_cut_all(m, "中国人", 9)), (Words{"中国", "人"}));

    // The same word and frequency as the first line of the bad file, now in a valid one. With 1000
    // against 10 and 5, the single word 中国人 wins over 中国 and 人, which proves that the earlier cut
    // stayed the same because the file was refused.
    morvik_load_dict(m, dir.write("user.txt", "中国人 1000\n").c_str());
    EXPECT_EQ(cut(m, "中国人"), (Words{"中国人"}));
    morvik_free(m);
}

TEST(Exports, PathsWithChineseFolders) {
    TempDir dir;
    // The folder has to be made first, since `write` doesn't create it.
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
    // An empty list still has a non-null array pointer, so a caller must go by `len` and not by a
    // null check.
    EXPECT_NE(empty->words, nullptr);
    morvik_words_free(empty);
    // Only the counted bytes are cut.
    EXPECT_EQ(to_words(morvik_cut(m, "abcdefgh", 4, false)), (Words{"abcd"}));
    // Ill-formed bytes become U+FFFD, one per maximal subpart.
    EXPECT_EQ(cut(m, "a\xE4\xB8z\xF0\x80\x80", true),
              (Words{"a", "\xEF\xBF\xBD", "z", "\xEF\xBF\xBD", "\xEF\xBF\xBD", "\xEF\xBF\xBD"}));
    // A zero byte is text like any other.
    const std::string with_zero("a\0b", 3);
    // The text was built with its length given, because from the literal alone it would end at the
    // zero byte. The expected word is built by count for the same reason.
    EXPECT_EQ(cut(m, with_zero), (Words{"a", std::string(1, '\0'), "b"}));
    morvik_free(m);
}

TEST(Exports, StringOwnershipAndListLifetime) {
    Morvik* m = morvik_empty();
    // 7 bytes are two characters of 3 bytes and one space, and the space comes out as a word of
    // its own, hence the three entries checked below.
    CMorvikWords* list = morvik_cut(m, "甲 乙", 7, false);
    morvik_free(m);  // the list does not depend on the segmenter
    ASSERT_EQ(list->len, 3u);
    EXPECT_EQ(std::string(list->words[2].data, list->words[2].len), "乙");
    for (std::uint64_t i = 0; i < list->len; ++i) EXPECT_TRUE(list->words[i].owned);
    // Releasing one string early also clears its entry to null, length 0 and not owned. That reset
    // is what lets a second release, and later the release of the whole list, pass over it.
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
    // /dev/null can be opened, so the report must come from the null handle and not from the path.
    morvik_load_dict(nullptr, "/dev/null");
    const std::string report = ::testing::internal::GetCapturedStderr();
    // The cuts return real, empty lists for a null handle, so a caller can read `len` without a
    // check and must still release them.
    EXPECT_EQ(a->len, 0u);
    EXPECT_EQ(b->len, 0u);
    morvik_words_free(a);
    morvik_words_free(b);
    EXPECT_NE(report.find("morvik_cut: the segmenter handle is null"), std::string::npos);
    EXPECT_NE(report.find("morvik_cut_all: the segmenter handle is null"), std::string::npos);
    EXPECT_NE(report.find("morvik_load_dict: the segmenter handle is null"), std::string::npos);
}

// ---- Search cut, tokens, tags, frequency suggestion and word addition ----

namespace {

using Spans = std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// Copies the counted bytes and leaves the string with its owner; the list functions below do the
// releasing.
std::string str_of(const CMorvikStr& s) { return std::string(s.data, s.len); }

// Like `to_words`, takes over the list and releases it after copying. The offsets count
// characters, with `end` one past the last: 中国 at the start of a text is 0 to 2.
Spans to_spans(CMorvikTokens* list) {
    Spans out;
    for (std::uint64_t i = 0; i < list->len; ++i) {
        const CMorvikToken& t = list->tokens[i];
        EXPECT_TRUE(t.word.owned);
        out.emplace_back(str_of(t.word), t.start, t.end);
    }
    morvik_tokens_free(list);
    return out;
}

Pairs to_pairs(CMorvikTags* list) {
    Pairs out;
    for (std::uint64_t i = 0; i < list->len; ++i) {
        const CMorvikTag& t = list->tags[i];
        EXPECT_TRUE(t.word.owned);
        // This holds for an empty tag too: the lists checked through here include words without a
        // tag.
        EXPECT_TRUE(t.tag.owned);
        out.emplace_back(str_of(t.word), str_of(t.tag));
    }
    morvik_tags_free(list);
    return out;
}

// Goes through `to_pairs`, so each call also checks the ownership flags and releases its list.
Pairs tag(const Morvik* m, const std::string& text, bool hmm = false) {
    return to_pairs(morvik_tag(m, text.data(), text.size(), hmm));
}

// Returns what the export returns: the frequency given to the word. `strlen` must not be called on
// a null pointer, so a missing tag is passed as null with length 0.
std::uint64_t add(Morvik* m, const std::string& word, std::int64_t freq, const char* tag = nullptr) {
    return morvik_add_word(m, word.data(), word.size(), freq, tag, tag ? std::strlen(tag) : 0);
}

// A segmenter from a dictionary text, without a file.
Morvik* segmenter_of(const std::vector<std::tuple<std::string, std::int64_t, const char*>>& words) {
    // The caller owns the result and must release it with `morvik_free`.
    Morvik* m = morvik_empty();
    for (const auto& [word, freq, tag_text] : words) add(m, word, freq, tag_text);
    return m;
}

}  // namespace

TEST(Exports, SearchCutAndTokenizeModes) {
    // AB, CD and ABC are words, BC and BCD are not.
    Morvik* m = segmenter_of({{"我们", 100, nullptr}, {"中华", 1, nullptr}, {"人民", 1, nullptr},
                              {"中华人", 1, nullptr}, {"中华人民", 100000, nullptr}});
    const std::string text = "我们中华人民";
    // A longer word is preceded by the dictionary words inside it, the two-character ones first,
    // then the three-character ones. For 中华人民 that gives 中华 and 人民 (华人 is unknown), then 中华人 (华人民
    // is unknown), then the word itself. 我们 has nothing shorter inside and appears once.
    EXPECT_EQ(to_words(morvik_cut_for_search(m, text.data(), text.size(), true)),
              (Words{"我们", "中华", "人民", "中华人", "中华人民"}));
    // The spans overlap and their starts don't rise steadily: 中华人 starts at 2 although 人民 before
    // it starts at 4. Code that reads these tokens can't assume text order.
    const Spans search = {{"我们", 0, 2}, {"中华", 2, 4}, {"人民", 4, 6}, {"中华人", 2, 5},
                          {"中华人民", 2, 6}};
    struct Case {
        std::int32_t mode;
        Spans tokens;
    };
    // Mode 0 gives the plain cut; the other values tried, negative ones included, give the search
    // cut. The high frequency of 中华人民 keeps it whole in mode 0.
    const Case cases[] = {
        {0, {{"我们", 0, 2}, {"中华人民", 2, 6}}},
        {1, search},
        {2, search},
        {-1, search},
        {INT32_MIN, search},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(to_spans(morvik_tokenize(m, text.data(), text.size(), c.mode, false)), c.tokens);
    }
    morvik_free(m);
}

TEST(Exports, TokenOffsetsCountCharactersOfTheConvertedText) {
    Morvik* m = segmenter_of({{"中国", 10, nullptr}});
    struct Case {
        const char* name;
        std::string bytes;
        Spans tokens;
    };
    // Each U+FFFD counts as one character, however many bytes it replaces. E4 B8 is a valid
    // beginning and becomes one. After F0 the next byte must be 90 to BF, so F0 80 80 breaks at
    // once and each of its bytes becomes one, which moves 中国 to 3.
    const Case cases[] = {
        {"the second token starts at 2, not 6", "中国abc", {{"中国", 0, 2}, {"abc", 2, 5}}},
        {"a cut-off sequence is one U+FFFD", "a\xE4\xB8中国",
         {{"a", 0, 1}, {"\xEF\xBF\xBD", 1, 2}, {"中国", 2, 4}}},
        {"three maximal subparts are three characters", "\xF0\x80\x80中国",
         {{"\xEF\xBF\xBD", 0, 1}, {"\xEF\xBF\xBD", 1, 2}, {"\xEF\xBF\xBD", 2, 3}, {"中国", 3, 5}}},
        {"a supplementary-plane character is one", "😀中国", {{"😀", 0, 1}, {"中国", 1, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(to_spans(morvik_tokenize(m, c.bytes.data(), c.bytes.size(), 0, true)), c.tokens);
    }
    morvik_free(m);
}

TEST(Exports, TagListsAndTheirBlocks) {
    Morvik* m = segmenter_of({{"北京", 10, "ns"}, {"大学", 5, nullptr}});
    // Dictionary words carry their stored tag, or an empty one if none was given. Text outside the
    // dictionary is tagged by its form: "m" for digits, "eng" for Latin letters, also with a digit
    // in the word, and "x" for spaces and punctuation.
    EXPECT_EQ(tag(m, "北京大学 2020 iPhone6，"),
              (Pairs{{"北京", "ns"}, {"大学", ""}, {" ", "x"}, {"2020", "m"}, {" ", "x"},
                     {"iPhone6", "eng"}, {"，", "x"}}));

    // An empty tag has no block; releasing one tag early, then the list,
    // releases every block once (the sanitizer build checks it).
    const std::string text = "北京大学";
    CMorvikTags* list = morvik_tag(m, text.data(), text.size(), true);
    // The entries are indexed below, so a wrong length has to end the test here.
    ASSERT_EQ(list->len, 2u);
    EXPECT_EQ(list->tags[1].tag.len, 0u);
    morvik_str_free(&list->tags[0].tag);
    EXPECT_EQ(list->tags[0].tag.data, nullptr);
    EXPECT_FALSE(list->tags[0].tag.owned);
    // The early releases hit a tag in one entry and a word in the other, so the list is freed
    // while both entries are partly cleared.
    morvik_str_free(&list->tags[1].word);
    morvik_tags_free(list);

    CMorvikTokens* tokens = morvik_tokenize(m, text.data(), text.size(), 1, true);
    morvik_str_free(&tokens->tokens[0].word);
    morvik_tokens_free(tokens);

    // Empty lists hold a placeholder array that is never released.
    CMorvikTags* no_tags = morvik_tag(m, nullptr, 0, true);
    // A null text pointer is allowed here because the length is 0.
    CMorvikTokens* no_tokens = morvik_tokenize(m, nullptr, 0, 0, true);
    CMorvikWords* no_words = morvik_cut_for_search(m, nullptr, 0, true);
    EXPECT_EQ(no_tags->len, 0u);
    EXPECT_NE(no_tags->tags, nullptr);
    EXPECT_EQ(no_tokens->len, 0u);
    EXPECT_NE(no_tokens->tokens, nullptr);
    EXPECT_EQ(no_words->len, 0u);
    morvik_tags_free(no_tags);
    morvik_tokens_free(no_tokens);
    morvik_words_free(no_words);
    morvik_tags_free(nullptr);
    morvik_tokens_free(nullptr);

    // The lists do not depend on the segmenter.
    CMorvikTags* kept = morvik_tag(m, text.data(), text.size(), true);
    morvik_free(m);
    EXPECT_EQ(to_pairs(kept), (Pairs{{"北京", "ns"}, {"大学", ""}}));
}

TEST(Exports, SuggestFreqLeavesTheSegmenterAlone) {
    Morvik* m = segmenter_of({{"中国", 1, nullptr}, {"中", 100, nullptr}, {"国", 100, nullptr}});
    const std::string word = "中国";
    // The total is 201, so the estimate from the two single characters is 100 * 100 / 201, about
    // 49.75. The expected 50 is one above its whole part, in line with the 1 returned below for an
    // estimate of 0.
    const std::uint64_t first = morvik_suggest_freq(m, word.data(), word.size());
    EXPECT_EQ(first, 50u);
    EXPECT_EQ(morvik_suggest_freq(m, word.data(), word.size()), first);
    // The split shows that asking stored nothing: 中国 still has frequency 1 and loses to the two
    // characters with 100 each. In the next test, adding the word with its suggested frequency
    // does join it.
    EXPECT_EQ(cut(m, word), (Words{"中", "国"}));
    morvik_free(m);

    // A segmenter whose total is 0: the estimate counts as 0.
    Morvik* empty = morvik_empty();
    EXPECT_EQ(morvik_suggest_freq(empty, word.data(), word.size()), 1u);
    EXPECT_EQ(morvik_suggest_freq(empty, nullptr, 0), 1u);
    morvik_free(empty);
}

TEST(Exports, AddWordFrequencies) {
    Morvik* m = segmenter_of({{"中国", 1, nullptr}, {"中", 100, nullptr}, {"国", 100, nullptr}});
    EXPECT_EQ(add(m, "北京", 10), 10u);
    // Adding a known word replaces its frequency: the result is 3, not 13.
    EXPECT_EQ(add(m, "北京", 3), 3u);
    EXPECT_EQ(add(m, "上海", 0), 0u);
    EXPECT_EQ(tag(m, "上海"), (Pairs{{"上海", ""}}));  // frequency 0, still a word
    // Every negative frequency means none: the suggestion just before.
    for (const std::int64_t none : {std::int64_t{-1}, INT64_MIN}) {
        SCOPED_TRACE(none);
        // One word is in the dictionary at first and the other isn't. By the second round both
        // are.
        for (const std::string word : {"中国", "人民"}) {
            // The suggestion must be asked for right before each addition, since every addition
            // can change the frequencies it is worked out from.
            const std::uint64_t suggested = morvik_suggest_freq(m, word.data(), word.size());
            EXPECT_EQ(add(m, word, none), suggested);
        }
    }
    EXPECT_EQ(cut(m, "中国"), Words{"中国"});
    // An empty word is refused: the result is 0 although a frequency of 7 was given.
    EXPECT_EQ(add(m, "", 7, "n"), 0u);
    EXPECT_EQ(morvik_add_word(m, nullptr, 0, 7, nullptr, 0), 0u);
    morvik_free(m);
}

TEST(Exports, AddWordTextArguments) {
    Morvik* m = morvik_empty();
    // A NULL tag and a tag of length 0 both give an empty tag; bytes beyond
    // a length are not read.
    EXPECT_EQ(morvik_add_word(m, "甲乙", 6, 5, nullptr, 7), 5u);
    EXPECT_EQ(morvik_add_word(m, "丙丁", 6, 5, "nz", 0), 5u);
    EXPECT_EQ(morvik_add_word(m, "中国人", 6, 5, "nsx", 2), 5u);
    // E4 B8 is a cut-off character: the word is U+FFFD; an ill-formed tag
    // is converted too.
    EXPECT_EQ(morvik_add_word(m, "\xE4\xB8", 2, 5, "a\xFF", 2), 5u);
    // Only the first 6 bytes of 中国人 were added, with 2 of the 3 tag bytes. So 中国 is tagged "ns"
    // and 人 is left over as an unknown character with "x".
    EXPECT_EQ(tag(m, "甲乙丙丁中国人\xEF\xBF\xBD"),
              (Pairs{{"甲乙", ""}, {"丙丁", ""}, {"中国", "ns"}, {"人", "x"},
                     {"\xEF\xBF\xBD", "a\xEF\xBF\xBD"}}));
    morvik_free(m);
}

TEST(Exports, NullHandlesOfTheSearchTagAndWordExports) {
    ::testing::internal::CaptureStderr();
    CMorvikWords* search = morvik_cut_for_search(nullptr, "中国", 6, true);
    CMorvikTokens* tokens = morvik_tokenize(nullptr, "中国", 6, 1, true);
    CMorvikTags* tags = morvik_tag(nullptr, "中国", 6, true);
    const std::uint64_t suggested = morvik_suggest_freq(nullptr, "中国", 6);
    const std::uint64_t added = morvik_add_word(nullptr, "中国", 6, 5, nullptr, 0);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(search->len, 0u);
    EXPECT_EQ(tokens->len, 0u);
    EXPECT_EQ(tags->len, 0u);
    // 0 marks the failure here: on a valid segmenter the lowest suggestion these tests see is 1,
    // for an empty dictionary.
    EXPECT_EQ(suggested, 0u);
    EXPECT_EQ(added, 0u);
    morvik_words_free(search);
    morvik_tokens_free(tokens);
    morvik_tags_free(tags);
    for (const char* name : {"morvik_cut_for_search", "morvik_tokenize", "morvik_tag",
                             "morvik_suggest_freq", "morvik_add_word"}) {
        // The colon right after the name keeps one export's name from matching inside a longer
        // one.
        EXPECT_NE(report.find(std::string(name) + ": the segmenter handle is null\n"), std::string::npos)
            << name;
    }
}

// ---- Keyword extraction ----

namespace {

// Keywords by TF-IDF or TextRank, the tags passed as a C array.
Words tfidf(const MorvikTFIDF* e, const std::string& text, std::uint64_t top_k,
            const std::vector<const char*>& allowed = {}) {
    // An empty vector is passed as a null array with count 0, which means no filter. `data()` of
    // an empty vector may or may not be null, so the choice is made explicitly.
    return to_words(morvik_tfidf_extract(e, text.data(), text.size(), top_k,
                                         allowed.empty() ? nullptr : allowed.data(), allowed.size()));
}

// Works on the segmenter directly, while TF-IDF needs an extractor made from it first.
Words textrank(const Morvik* m, const std::string& text, std::uint64_t top_k,
               const std::vector<const char*>& allowed = {}) {
    return to_words(morvik_textrank_extract(m, text.data(), text.size(), top_k,
                                            allowed.empty() ? nullptr : allowed.data(), allowed.size()));
}

// As a limit, this is larger than any possible number of keywords, so nothing is cut off.
constexpr std::uint64_t kAll = UINT64_MAX;

}  // namespace

// Latin words are missing from the built-in table, so they all weigh the
// median IDF and their counts decide.
TEST(Exports, TfidfKeywordsByCountAndAllowedTags) {
    Morvik* m = segmenter_of({{"北京", 100, "ns"}, {"大学", 100, "n"}});
    MorvikTFIDF* e = morvik_tfidf_new(m);
    ASSERT_NE(e, nullptr);
    const std::string text = "gamma alpha beta alpha 北京 beta alpha 北京 the The";
    // alpha occurs three times, beta twice and gamma once, so the order follows the counts
    // although gamma comes first in the text. "the" and "The" don't appear among the results, in
    // either spelling.
    EXPECT_EQ(tfidf(e, text, kAll, {"eng"}), (Words{"alpha", "beta", "gamma"}));
    EXPECT_EQ(tfidf(e, text, 2, {"eng"}), (Words{"alpha", "beta"}));
    EXPECT_EQ(tfidf(e, text, 0), Words{});
    EXPECT_EQ(tfidf(e, text, kAll, {"ns"}), Words{"北京"});
    EXPECT_EQ(tfidf(e, text, kAll, {"n"}), Words{});
    // The four are alpha, beta, gamma and 北京. 大学 is in the dictionary but not in the text, so "n"
    // adds nothing.
    EXPECT_EQ(tfidf(e, text, kAll, {"n", "ns", "eng"}).size(), 4u);
    EXPECT_EQ(tfidf(e, "", kAll), Words{});

    // A null array with a count, and an array with a count of 0, allow all.
    const char* const tags[] = {"n"};
    EXPECT_EQ(to_words(morvik_tfidf_extract(e, text.data(), text.size(), kAll, nullptr, 3)).size(), 4u);
    EXPECT_EQ(to_words(morvik_tfidf_extract(e, text.data(), text.size(), kAll, tags, 0)).size(), 4u);
    morvik_tfidf_free(e);
    morvik_free(m);
}

TEST(Exports, TextRankKeywordsByLinks) {
    Morvik* m = morvik_empty();
    // Two linked words: the later one ranks higher.
    EXPECT_EQ(textrank(m, "alpha beta", kAll, {"eng"}), (Words{"beta", "alpha"}));
    // In a chain of three the same rule holds, and the result is the reverse of the text order.
    EXPECT_EQ(textrank(m, "alpha beta gamma", kAll, {"eng"}), (Words{"gamma", "beta", "alpha"}));
    // Without a tag list the spaces are numbered too, and come last.
    EXPECT_EQ(textrank(m, "alpha beta", kAll), (Words{"beta", "alpha", " "}));
    EXPECT_EQ(textrank(m, "alpha beta", 1), Words{"beta"});
    EXPECT_EQ(textrank(m, "alpha beta", 0), Words{});
    EXPECT_EQ(textrank(m, "", kAll), Words{});
    // Latin words are tagged "eng", so a filter for numbers alone leaves nothing to rank.
    EXPECT_EQ(textrank(m, "alpha beta", kAll, {"m"}), Words{});
    morvik_free(m);
}

TEST(Exports, KeywordsOutliveTheExtractorAndTheSegmenter) {
    // Releases the two handles in both orders. Neither order may damage the other handle or the
    // keyword lists, which are read only after both are gone.
    for (const bool segmenter_first : {false, true}) {
        Morvik* m = morvik_empty();
        MorvikTFIDF* e = morvik_tfidf_new(m);
        const std::string text = "alpha beta alpha";
        CMorvikWords* from_tfidf = morvik_tfidf_extract(e, text.data(), text.size(), kAll, nullptr, 0);
        CMorvikWords* from_textrank = morvik_textrank_extract(m, text.data(), text.size(), kAll, nullptr, 0);
        if (segmenter_first) {
            morvik_free(m);
            morvik_tfidf_free(e);
        } else {
            morvik_tfidf_free(e);
            morvik_free(m);
        }
        EXPECT_EQ(to_words(from_tfidf), (Words{"alpha", "beta"}));
        // Without a tag filter TextRank also ranks the space, while TF-IDF above leaves it out.
        EXPECT_EQ(to_words(from_textrank), (Words{"alpha", "beta", " "}));
    }
    morvik_tfidf_free(nullptr);
}

TEST(Exports, TfidfSeesWordsAddedAfterItWasMade) {
    Morvik* m = morvik_empty();
    MorvikTFIDF* e = morvik_tfidf_new(m);
    EXPECT_EQ(tfidf(e, "摩维克分词", kAll), Words{});  // single characters only
    // The word goes into the segmenter while the extractor stays the same, so the next extraction
    // has to use the segmenter's current dictionary and not a state kept from `morvik_tfidf_new`.
    add(m, "摩维克", 1000, "nz");
    // 分 and 词 remain single characters and are still left out.
    EXPECT_EQ(tfidf(e, "摩维克分词", kAll), Words{"摩维克"});
    EXPECT_EQ(tfidf(e, "摩维克分词", kAll, {"nz"}), Words{"摩维克"});
    morvik_tfidf_free(e);
    morvik_free(m);
}

TEST(Exports, TagListsAreBorrowedAndChecked) {
    Morvik* m = morvik_empty();
    MorvikTFIDF* e = morvik_tfidf_new(m);
    const std::string text = "alpha beta alpha";
    // The caller's strings, on the stack and on the heap, are left as they are.
    char on_stack[] = "eng";
    std::string on_heap = "m";
    const char* tags[] = {on_stack, on_heap.c_str()};
    EXPECT_EQ(to_words(morvik_tfidf_extract(e, text.data(), text.size(), kAll, tags, 2)),
              (Words{"alpha", "beta"}));
    EXPECT_STREQ(on_stack, "eng");
    EXPECT_EQ(on_heap, "m");
    // Compares the pointers, not the text: the array itself must be unchanged as well as the
    // strings it points to.
    EXPECT_EQ(tags[0], on_stack);

    // A tag that is not UTF-8 fails the call, wherever it stands.
    const char* bad[] = {"eng", "n\xFFx"};
    // Here the bad tag comes first and in the other list it comes last, so a valid neighbour on
    // either side doesn't save the call.
    const char* cut_off[] = {"\xE4\xB8", "eng"};
    ::testing::internal::CaptureStderr();
    CMorvikWords* a = morvik_tfidf_extract(e, text.data(), text.size(), kAll, bad, 2);
    CMorvikWords* b = morvik_textrank_extract(m, text.data(), text.size(), kAll, cut_off, 2);
    const std::string report = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(to_words(a), Words{});
    EXPECT_EQ(to_words(b), Words{});
    // The index counts bytes within the bad tag, not within the list: 1 for the 0xFF after "n", 0
    // for the cut-off E4 B8. The whole report is compared, so each failing call must write exactly
    // one line.
    EXPECT_EQ(report,
              "into_string().err() failed: invalid utf-8 sequence of 1 bytes from index 1\n"
              "into_string().err() failed: incomplete utf-8 byte sequence from index 0\n");
    morvik_tfidf_free(e);
    morvik_free(m);
}

TEST(Exports, NullHandlesOfTheKeywordExports) {
    ::testing::internal::CaptureStderr();
    MorvikTFIDF* e = morvik_tfidf_new(nullptr);
    CMorvikWords* a = morvik_tfidf_extract(nullptr, "alpha beta", 10, 5, nullptr, 0);
    CMorvikWords* b = morvik_textrank_extract(nullptr, "alpha beta", 10, 5, nullptr, 0);
    const std::string report = ::testing::internal::GetCapturedStderr();
    // Creating an extractor from a null segmenter gives null, whereas the two extractions return
    // empty lists that `to_words` can read and release.
    EXPECT_EQ(e, nullptr);
    EXPECT_EQ(to_words(a), Words{});
    EXPECT_EQ(to_words(b), Words{});
    // An exact comparison: one line per call, in call order, each naming the kind of handle that
    // was missing.
    EXPECT_EQ(report,
              "morvik_tfidf_new: the segmenter handle is null\n"
              "morvik_tfidf_extract: the extractor handle is null\n"
              "morvik_textrank_extract: the segmenter handle is null\n");
}
