// Compiled dictionaries: damaged files are refused with their cause and
// change nothing; flipped bytes anywhere never crash or make a cut give
// bytes that are not the text's; loading a compiled file onto a live
// segmenter is loading its text; two handles on one file stay apart.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/dictionary/compiled_dict.hpp"
#include "engine/dictionary/compiled_file.hpp"
#include "engine/text/utf8.hpp"
#include "morvik.h"
#include "test_support.hpp"

namespace fs = std::filesystem;
using Segmenter = morvik::Morvik;
using morvik::testing::dict_from;

namespace {

const char kSmallDict[] =
    "中国 10 ns\n人民 8 n\n北京 6 ns\n清华大学 3 nt\n大学 5 n\n华大 2\n我 20 r\n来到 4 v\n"
    "é 1 x\nabc 2 eng\n𠀀字 1 zz\n";

// The compiled form of kSmallDict.
std::string small_compiled() { return dict_from(kSmallDict).compile("small.txt"); }

std::uint64_t u64_at(const std::string& f, std::size_t at) {
    std::uint64_t v;
    std::memcpy(&v, f.data() + at, 8);
    return v;
}
void put_u64(std::string& f, std::size_t at, std::uint64_t v) { std::memcpy(f.data() + at, &v, 8); }
void put_u32(std::string& f, std::size_t at, std::uint32_t v) { std::memcpy(f.data() + at, &v, 4); }

// Gives the file the checksum of its bytes, as if it had been written so.
void reseal(std::string& f) {
    put_u64(f, morvik::compiled::kChecksumAt, morvik::compiled::checksum(std::as_bytes(std::span(f.data(), f.size()))));
}

enum Section { kSource, kEntries, kFreqs, kLogs, kText, kTrie };
constexpr std::size_t kSectionsAt = 56;
std::size_t section_offset(const std::string& f, Section s) { return u64_at(f, kSectionsAt + 16 * s); }
std::size_t section_size(const std::string& f, Section s) { return u64_at(f, kSectionsAt + 8 + 16 * s); }

class Scratch {
public:
    Scratch() : dir_(fs::path(::testing::TempDir()) / ("morvik-compiled-" + std::to_string(getpid()))) {
        fs::create_directories(dir_);
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
        return (dir_ / name).string();
    }

private:
    fs::path dir_;
};

std::string report_of(const std::string& cause) {
    return "加载字典文件失败: Io(Custom { kind: InvalidData, error: \"compiled dictionary: " + cause + "\" })\n";
}
const std::string kInvalidUtf8Report =
    "加载字典文件失败: Io(Custom { kind: InvalidData, error: \"stream did not contain valid UTF-8\" })\n";

// The C interface's handle; the engine's segmenter is morvik::Morvik.
using Handle = ::Morvik;

// Everything a segmenter answers about a few texts, through the exports.
std::string observe_handle(const Handle* m) {
    std::string out;
    for (const std::string text : {"我来到北京清华大学", "中国人民abc é𠀀字", "华大学生"}) {
        for (const bool hmm : {false, true}) {
            CMorvikWords* words = morvik_cut(m, text.data(), text.size(), hmm);
            for (std::uint64_t i = 0; i < words->len; ++i) out.append(words->words[i].data, words->words[i].len) += '/';
            morvik_words_free(words);
            CMorvikTags* tags = morvik_tag(m, text.data(), text.size(), hmm);
            for (std::uint64_t i = 0; i < tags->len; ++i) out.append(tags->tags[i].tag.data, tags->tags[i].tag.len) += ',';
            morvik_tags_free(tags);
        }
        CMorvikWords* all = morvik_cut_all(m, text.data(), text.size());
        for (std::uint64_t i = 0; i < all->len; ++i) out.append(all->words[i].data, all->words[i].len) += '|';
        morvik_words_free(all);
        out += std::to_string(morvik_suggest_freq(m, text.data(), text.size())) + '\n';
    }
    return out;
}

// The size of the small file's trie image with `cells` cells.
std::uint64_t trie_image_size(const std::string& f, std::uint64_t cells) {
    std::uint32_t blocks;
    std::memcpy(&blocks, f.data() + section_offset(f, kTrie) + 4, 4);
    return (4 + morvik::DoubleArrayTrie::kPageCount + std::uint64_t{blocks} * 512 + cells * 3) * 4;
}

struct DamagedCase {
    const char* name;
    std::function<void(std::string&)> damage;
    std::string report;
};

std::vector<DamagedCase> damaged_cases() {
    const std::string good = small_compiled();
    const std::string size = std::to_string(good.size());
    std::vector<DamagedCase> cases = {
        {"CutInsideTheMagic", [](std::string& f) { f.resize(4); }, kInvalidUtf8Report},
        {"WrongMagic", [](std::string& f) { f[3] = 'X'; }, kInvalidUtf8Report},
        {"CutInsideTheHeader", [](std::string& f) { f.resize(100); },
         report_of("the file ends inside the header (100 of 152 bytes)")},
        {"AddedTo", [](std::string& f) { f.append(8, '\0'); },
         report_of("the file has " + std::to_string(good.size() + 8) + " bytes where its header says " + size +
                   ": it was cut short or added to")},
        {"FormerVersion", [](std::string& f) { put_u32(f, 8, 1); },
         report_of("compiled dictionary of format version 1, this library reads version 2: recompile it from "
                   "its text with morvik compile")},
        {"HeaderSize", [](std::string& f) { put_u32(f, 12, 160); }, report_of("the header size is 160, not 152")},
        {"RecordCountBeyond2To31", [](std::string& f) { put_u64(f, 24, (std::uint64_t{1} << 31) + 1); },
         report_of("the header names 2147483649 records, more than 2^31")},
        {"RecordCountOneTooMany", [](std::string& f) { put_u64(f, 24, 12); },
         report_of("the entries section has 176 bytes; 12 records need 192")},
        {"SectionBeyondTheFile", [](std::string& f) { put_u64(f, kSectionsAt + 16 * kTrie, f.size() + 8); },
         report_of("the trie section (offset " + std::to_string(good.size() + 8) + ", " +
                   std::to_string(section_size(good, kTrie)) + " bytes) lies outside the file of " + size +
                   " bytes")},
        {"SectionLongerThanTheFile", [](std::string& f) { put_u64(f, kSectionsAt + 8 + 16 * kText, f.size()); },
         report_of("the text section (offset " + std::to_string(section_offset(good, kText)) + ", " + size +
                   " bytes) lies outside the file of " + size + " bytes")},
        // Bounds whose sum wraps past 2^64 (or 2^32 for the two lengths of
        // a record) to a small number that would fit.
        {"SectionWhoseEndWraps",
         [](std::string& f) { put_u64(f, kSectionsAt + 8 + 16 * kText, 0 - section_offset(f, kText) + 8); },
         report_of("the text section (offset " + std::to_string(section_offset(good, kText)) + ", " +
                   std::to_string(std::uint64_t{0} - section_offset(good, kText) + 8) +
                   " bytes) lies outside the file of " + size + " bytes")},
        {"SectionOffsetWraps",
         [](std::string& f) {
             put_u64(f, kSectionsAt + 16 * kTrie, std::uint64_t{0} - 8);
             put_u64(f, kSectionsAt + 8 + 16 * kTrie, 16);
         },
         report_of("the trie section (offset 18446744073709551608, 16 bytes) lies outside the file of " + size +
                   " bytes")},
        {"RecordWhoseEndWraps",
         [](std::string& f) { put_u64(f, section_offset(f, kEntries) + 16 * 3, std::uint64_t{0} - 2); },
         report_of("record 3 lies outside the text section")},
        {"RecordLengthsWrapIn32Bits",
         [](std::string& f) {
             put_u32(f, section_offset(f, kEntries) + 16 * 3 + 8, 0xFFFFFFFFu);
             put_u32(f, section_offset(f, kEntries) + 16 * 3 + 12, 3);
         },
         report_of("record 3 lies outside the text section")},
        {"SectionInsideTheHeader", [](std::string& f) { put_u64(f, kSectionsAt + 16 * kSource, 8); },
         report_of("the source section (offset 8, 9 bytes) lies outside the file of " + size + " bytes")},
        {"SectionMisaligned", [](std::string& f) { put_u64(f, kSectionsAt + 16 * kFreqs, u64_at(f, kSectionsAt + 16 * kFreqs) + 4); },
         report_of("the frequencies section starts at offset " + std::to_string(section_offset(good, kFreqs) + 4) +
                   ", not a multiple of 8")},
        {"RecordOutsideTheText",
         [](std::string& f) { put_u64(f, section_offset(f, kEntries) + 16 * 3, section_size(f, kText) - 2); },
         report_of("record 3 lies outside the text section")},
        {"RecordWithoutAWord", [](std::string& f) { put_u32(f, section_offset(f, kEntries) + 16 * 5 + 8, 0); },
         report_of("record 5 has an empty word")},
        {"TagNotUtf8",
         [](std::string& f) {
             // Record 0 is 中国 with the tag "ns".
             f[section_offset(f, kText) + 6] = '\xC3';
         },
         report_of("the tag of record 0 is not UTF-8")},
        {"SourceNotUtf8", [](std::string& f) { f[section_offset(f, kSource)] = '\xFE'; },
         report_of("the source section is not UTF-8")},
        {"TrieImageOfAnotherSize", [](std::string& f) { put_u32(f, section_offset(f, kTrie) + 8, 1000); },
         report_of("the trie section: trie image has " + std::to_string(section_size(good, kTrie)) +
                   " bytes, its header says " + std::to_string(trie_image_size(good, 1000)))},
        {"RecordsOverlappingBeyondTheirBound",
         [](std::string& f) {
             // Every record is the whole text: loading the records as lines
             // would take 11 times the text.
             for (std::size_t i = 0; i < 11; ++i) {
                 put_u64(f, section_offset(f, kEntries) + 16 * i, 0);
                 put_u32(f, section_offset(f, kEntries) + 16 * i + 8, static_cast<std::uint32_t>(section_size(f, kText)));
                 put_u32(f, section_offset(f, kEntries) + 16 * i + 12, 0);
             }
         },
         report_of("the records' words and tags take " + std::to_string(11 * section_size(good, kText)) +
                   " bytes, more than 4 times the " + std::to_string(section_size(good, kText)) +
                   " of the text section")},
        {"TagNotUtf8AfterTheFirstRecords",
         [](std::string& f) {
             // Record 9 is abc with the tag "eng", its last byte the text's
             // tenth from the end.
             f[section_offset(f, kText) + section_size(f, kText) - 10] = '\xFF';
         },
         report_of("the tag of record 9 is not UTF-8")},
    };
    // Cut at every section boundary.
    for (const Section s : {kSource, kEntries, kFreqs, kLogs, kText, kTrie}) {
        const std::size_t at = section_offset(good, s);
        cases.push_back({"CutAtSection", [at](std::string& f) { f.resize(at); },
                         report_of("the file has " + std::to_string(at) + " bytes where its header says " + size +
                                   ": it was cut short or added to")});
    }
    cases.push_back({"CutBeforeTheEnd", [](std::string& f) { f.resize(f.size() - 1); },
                     report_of("the file has " + std::to_string(good.size() - 1) + " bytes where its header says " +
                               size + ": it was cut short or added to")});
    return cases;
}

}  // namespace

TEST(CompiledDict, DamagedFilesAreReportedAndChangeNothing) {
    Scratch scratch;
    const std::string good = small_compiled();
    const std::string text_path = scratch.write("small.txt", kSmallDict);
    int n = 0;
    for (const DamagedCase& c : damaged_cases()) {
        SCOPED_TRACE(c.name + std::string(" #") + std::to_string(n));
        std::string bytes = good;
        c.damage(bytes);
        const std::string path = scratch.write("damaged" + std::to_string(n++) + ".mvk", bytes);

        // The first open of the file, a repeat open, and an open of the
        // damaged file renamed over a good one that is open already.
        const std::string replaced = scratch.write("replaced" + std::to_string(n) + ".mvk", good);
        Handle* before_rename = morvik_with_dict(replaced.c_str());
        ASSERT_NE(before_rename, nullptr);
        fs::rename(scratch.write("new.mvk", bytes), replaced);
        for (const std::string& opened : {path, path, replaced, replaced}) {
            ::testing::internal::CaptureStderr();
            Handle* loaded = morvik_with_dict(opened.c_str());
            EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report) << "morvik_with_dict " << opened;
            EXPECT_EQ(loaded, nullptr);
            morvik_free(loaded);
        }
        morvik_free(before_rename);

        Handle* m = morvik_with_dict(text_path.c_str());
        ASSERT_NE(m, nullptr);
        morvik_add_word(m, "坏人", 6, 4, "n", 1);
        const std::string before = observe_handle(m);
        ::testing::internal::CaptureStderr();
        morvik_load_dict(m, path.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.report) << "morvik_load_dict";
        EXPECT_EQ(observe_handle(m), before) << "a failed load changed the segmenter";
        morvik_free(m);
    }
}

// Records may share the text's bytes within their bound: 大学 with its tag
// n read inside 清华大学 nt loads as the text does, mapped and onto a
// segmenter.
TEST(CompiledDict, RecordsMayShareText) {
    std::string bytes = small_compiled();
    // Record 3 is 清华大学 nt, record 4 大学 n.
    const std::size_t entries = section_offset(bytes, kEntries);
    put_u64(bytes, entries + 16 * 4, u64_at(bytes, entries + 16 * 3) + 6);
    reseal(bytes);
    Scratch scratch;
    const std::string path = scratch.write("shared.mvk", bytes);
    Handle* by_text = morvik_with_dict(scratch.write("small.txt", kSmallDict).c_str());
    Handle* mapped = morvik_with_dict(path.c_str());
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(observe_handle(mapped), observe_handle(by_text));
    Handle* loaded = morvik_empty();
    ::testing::internal::CaptureStderr();
    morvik_load_dict(loaded, path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(observe_handle(loaded), observe_handle(by_text));
    for (Handle* h : {by_text, mapped, loaded}) morvik_free(h);
}

std::string checksum_report(const std::string& f) {
    char text[100];
    std::snprintf(text, sizeof text, "the checksum is %016llx where the bytes give %016llx: the file is damaged",
                  static_cast<unsigned long long>(u64_at(f, morvik::compiled::kChecksumAt)),
                  static_cast<unsigned long long>(morvik::compiled::checksum(std::as_bytes(std::span(f.data(), f.size())))));
    return report_of(text);
}

// Damage that leaves a file well formed: opening it does not read every
// byte and takes it; loading it onto a segmenter, which does, refuses it
// by its checksum and changes nothing.
TEST(CompiledDict, DamageThatKeepsTheFormFailsTheChecksum) {
    const std::string good = small_compiled();
    struct Case {
        const char* name;
        std::function<void(std::string&)> damage;
    };
    const Case cases[] = {
        // Record 3 is 清华大学: ln(3) made -ln(3), so it is cut 清 / 华大 / 学.
        {"SignOfALogarithm", [](std::string& f) { f[section_offset(f, kLogs) + 8 * 3 + 7] ^= '\x80'; }},
        {"AFrequency", [](std::string& f) { put_u64(f, section_offset(f, kFreqs), 11); }},
        {"TheTotal", [](std::string& f) { put_u64(f, 32, u64_at(f, 32) + 1); }},
        {"ALetterOfTheSource", [](std::string& f) { f[section_offset(f, kSource)] = 'S'; }},
        {"AGapBetweenSections",
         [](std::string& f) { f[section_offset(f, kSource) + section_size(f, kSource)] = 'x'; }},
        {"TheChecksum", [](std::string& f) { f[morvik::compiled::kChecksumAt] ^= 1; }},
    };
    Scratch scratch;
    const std::string text_path = scratch.write("small.txt", kSmallDict);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.damage(bytes);
        const std::string path = scratch.write(std::string(c.name) + ".mvk", bytes);
        Handle* mapped = morvik_with_dict(path.c_str());
        EXPECT_NE(mapped, nullptr);
        morvik_free(mapped);

        Handle* m = morvik_with_dict(text_path.c_str());
        ASSERT_NE(m, nullptr);
        const std::string before = observe_handle(m);
        ::testing::internal::CaptureStderr();
        morvik_load_dict(m, path.c_str());
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), checksum_report(bytes));
        EXPECT_EQ(observe_handle(m), before);
        morvik_free(m);
    }
}

// Writes `bytes` over the start of the file at `path`, as dd conv=notrunc
// does: a process that maps it sees the new bytes at once.
void overwrite_in_place(const std::string& path, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    ASSERT_TRUE(file.good());
}

// A mapped file rewritten in place under a segmenter gives wrong words at
// worst: no read leaves the mapping and every tag is UTF-8.
TEST(CompiledDict, AFileRewrittenUnderASegmenter) {
    const std::string good = small_compiled();
    const std::size_t entries = section_offset(good, kEntries);
    struct Case {
        const char* name;
        std::function<void(std::string&)> change;
    };
    const Case cases[] = {
        // Files that opening refuses, with records far outside the text.
        {"RecordsOutsideTheText",
         [&](std::string& f) {
             for (std::size_t i = 0; i < 11; ++i) put_u64(f, entries + 16 * i, std::uint64_t{1} << 40);
         }},
        {"TagsOutsideTheText",
         [&](std::string& f) {
             for (std::size_t i = 0; i < 11; ++i) put_u32(f, entries + 16 * i + 12, 0x7FFFFFFF);
         }},
        // Records that start inside the text and whose words or tags run
        // past it; after the text, bytes that read as valid UTF-8 as far as
        // the file goes.
        {"WordsRunningPastTheText",
         [&](std::string& f) {
             for (std::size_t i = 0; i < 11; ++i) put_u32(f, entries + 16 * i + 8, 0xFFFFFFF0);
         }},
        {"TagsRunningPastTheText",
         [&](std::string& f) {
             const std::size_t after = section_offset(f, kText) + section_size(f, kText);
             std::fill(f.begin() + static_cast<std::ptrdiff_t>(after), f.end(), 'a');
             // Each tag ends a byte past the text.
             for (std::size_t i = 0; i < 11; ++i) {
                 std::uint32_t word_len;
                 std::memcpy(&word_len, f.data() + entries + 16 * i + 8, 4);
                 const std::uint64_t to_end = section_size(f, kText) - u64_at(f, entries + 16 * i) - word_len;
                 put_u32(f, entries + 16 * i + 12, static_cast<std::uint32_t>(to_end + 1));
             }
         }},
        // Files that open, each tag a part of a character.
        {"TagsInsideCharacters",
         [&](std::string& f) {
             // 中国's tag the first byte of 国, 人民's the last of 人.
             put_u32(f, entries + 8, 3);
             put_u32(f, entries + 12, 1);
             put_u64(f, entries + 16, u64_at(f, entries + 16) - 1);
             put_u32(f, entries + 16 + 8, 1);
             put_u32(f, entries + 16 + 12, 1);
         }},
    };
    const std::string text = "中国人民我来到北京清华大学";
    Scratch scratch;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = scratch.write(std::string(c.name) + ".mvk", good);
        Handle* m = morvik_with_dict(path.c_str());
        ASSERT_NE(m, nullptr);
        morvik::IoError io;
        auto file = morvik::CompiledFile::open(path, io);
        ASSERT_TRUE(file && file->is_mapped());
        auto made = Segmenter::from_compiled(file);
        ASSERT_TRUE(std::holds_alternative<Segmenter>(made));
        Segmenter& engine = std::get<Segmenter>(made);
        std::string changed = good;
        c.change(changed);
        overwrite_in_place(path, changed);
        for (const bool hmm : {false, true}) {
            CMorvikWords* words = morvik_cut(m, text.data(), text.size(), hmm);
            std::string joined;
            for (std::uint64_t i = 0; i < words->len; ++i) joined.append(words->words[i].data, words->words[i].len);
            EXPECT_EQ(joined, text);
            morvik_words_free(words);
            CMorvikTags* tags = morvik_tag(m, text.data(), text.size(), hmm);
            for (std::uint64_t i = 0; i < tags->len; ++i) {
                EXPECT_TRUE(morvik::utf8::validate({tags->tags[i].tag.data, tags->tags[i].tag.len}).ok);
            }
            morvik_tags_free(tags);
        }
        morvik_add_word(m, "新词", 6, 3, "n", 1);
        morvik_add_word(m, "中国", 6, 3, "n", 1);
        EXPECT_NE(morvik_suggest_freq(m, "新词", 6), 0u);
        morvik_free(m);
        // Every record read, its word and tag within the text (or empty),
        // and written out with a word added.
        const char* text_begin = reinterpret_cast<const char*>(file->bytes().data()) + section_offset(good, kText);
        const char* text_end = text_begin + section_size(good, kText);
        const auto within = [&](std::string_view v) {
            return v.empty() || (v.data() >= text_begin && v.data() + v.size() <= text_end);
        };
        for (std::size_t i = 0; i < engine.record_count(); ++i) {
            EXPECT_TRUE(morvik::utf8::validate(engine.record(i).tag).ok) << i;
            EXPECT_TRUE(within(engine.record(i).word)) << i;
            EXPECT_TRUE(within(engine.record(i).tag)) << i;
        }
        engine.add_word("新词", 3, std::string_view("n"));
        // Records outside the text are written with empty words, which a
        // new open refuses.
        const std::string rewritten = engine.compile("rewritten");
        auto reopened = Segmenter::from_compiled(
            morvik::CompiledFile::copy_of(std::as_bytes(std::span(rewritten.data(), rewritten.size()))));
        if (auto* error = std::get_if<morvik::Error>(&reopened)) {
            EXPECT_TRUE(error->debug().starts_with("Io(Custom { kind: InvalidData, ")) << error->debug();
        }
    }
}

// Files whose tags are not short ASCII words, or whose first records end
// within the text's first 8 bytes, load with every tag as it was written.
TEST(CompiledDict, TagsOfAnyLengthAndScriptLoad) {
    for (const std::string text : {"词 3 名词\n中国 2 ns\n", "a 1 abcdefghi\nbc 2 x\n中国 2 n\n", "a 1\nb 1 r\n"}) {
        SCOPED_TRACE(text);
        const Segmenter good = dict_from(text);
        const std::string bytes = good.compile("t");
        auto result = Segmenter::from_compiled(
            morvik::CompiledFile::copy_of(std::as_bytes(std::span(bytes.data(), bytes.size()))));
        ASSERT_TRUE(std::holds_alternative<Segmenter>(result));
        const Segmenter& m = std::get<Segmenter>(result);
        ASSERT_EQ(m.record_count(), good.record_count());
        for (std::size_t i = 0; i < good.record_count(); ++i) EXPECT_EQ(m.record(i).tag, good.record(i).tag);
    }
}

// Makes the last value in use of the trie name record 11 of the 11.
void break_last_trie_value(std::string& f, std::int32_t value = 11) {
    const std::size_t end = section_offset(f, kTrie) + section_size(f, kTrie);
    for (std::size_t at = end - 4;; at -= 4) {
        std::int32_t v;
        std::memcpy(&v, f.data() + at, 4);
        if (v >= 0) {
            put_u32(f, at, static_cast<std::uint32_t>(value));
            return;
        }
    }
}

// What a segmenter answers about texts made of the small dictionary's words.
std::string observe(const Segmenter& m) {
    std::string out;
    for (const std::string text : {"我来到北京清华大学", "中国人民abc é𠀀字", "华大学生", "清华大学", "人民", "𠀀字"}) {
        for (const bool hmm : {false, true}) {
            out += morvik::testing::joined(m.cut(text, hmm)) + '/';
            for (const auto w : m.cut(text, hmm)) out.append(w) += ' ';
            for (const morvik::Tag& t : m.tag(text, hmm)) out.append(t.word).append(":").append(t.tag) += ' ';
            for (const auto w : m.cut_for_search(text, hmm)) out.append(w) += ' ';
        }
        for (const auto w : m.cut_all(text)) out.append(w) += '|';
        out += std::to_string(m.suggest_freq(text)) + '\n';
    }
    return out;
}

// A trie value that names no record is a word the segmenter does not have.
// morvik_with_dict does not scan the trie for such values, so the cut,
// tags, suggest_freq and lookups must each pass over it; loading the file
// onto a segmenter, which replays its records, still refuses it.
TEST(CompiledDict, TrieValueBeyondTheRecordsIsAnAbsentWord) {
    std::string bytes = small_compiled();
    break_last_trie_value(bytes);
    auto file = morvik::CompiledFile::copy_of(std::as_bytes(std::span(bytes.data(), bytes.size())));
    auto result = Segmenter::from_compiled(file);
    ASSERT_TRUE(std::holds_alternative<Segmenter>(result));
    Segmenter& m = std::get<Segmenter>(result);

    // Exactly one word is lost; the others keep their records.
    const Segmenter good = dict_from(kSmallDict);
    std::string lost;
    for (std::size_t i = 0; i < good.record_count(); ++i) {
        const std::string word(good.record(i).word);
        if (const auto index = m.lookup(word)) {
            EXPECT_EQ(*index, i) << word;
        } else {
            EXPECT_TRUE(lost.empty()) << word;
            lost = word;
        }
    }
    ASSERT_FALSE(lost.empty());

    // It answers as a dictionary whose lost word is replaced by one of as
    // many characters and the same frequency that the texts never hold, so
    // that the total and the longest word stay.
    std::string reference_text;
    for (std::size_t i = 0; i < good.record_count(); ++i) {
        const morvik::Record r = good.record(i);
        std::string word(r.word);
        if (word == lost) {
            word.clear();
            for (std::size_t k = 0; k < morvik::utf8::count_chars(lost); ++k) word += "龘";
        }
        // Appended piece by piece: GCC 12 warns (-Wrestrict) on the chain of
        // temporaries a single concatenation builds.
        reference_text += word;
        reference_text += ' ';
        reference_text += std::to_string(r.freq);
        if (!r.tag.empty()) {
            reference_text += ' ';
            reference_text += r.tag;
        }
        reference_text += '\n';
    }
    EXPECT_EQ(observe(m), observe(dict_from(reference_text)));

    // Added again, the word has a record of its own.
    m.add_word(lost, 7, std::string_view("q"));
    ASSERT_TRUE(m.lookup(lost));
    EXPECT_EQ(m.record(*m.lookup(lost)).tag, "q");
    EXPECT_EQ(m.cut(lost, false).size(), 1u);

    Scratch scratch;
    const std::string path = scratch.write("beyond.mvk", bytes);
    Handle* h = morvik_with_dict(path.c_str());
    EXPECT_NE(h, nullptr);
    morvik_free(h);
    Handle* onto = morvik_with_dict(scratch.write("small.txt", kSmallDict).c_str());
    ASSERT_NE(onto, nullptr);
    const std::string before = observe_handle(onto);
    ::testing::internal::CaptureStderr();
    morvik_load_dict(onto, path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), report_of("the trie names record 11 of 11"));
    EXPECT_EQ(observe_handle(onto), before);
    morvik_free(onto);
}

// A negative record number in the trie is refused as one past the records
// is, by the load that copies the entries.
TEST(CompiledDict, NegativeTrieValueIsRefusedByTheLoad) {
    std::string bytes = small_compiled();
    break_last_trie_value(bytes, -5);
    Scratch scratch;
    const std::string path = scratch.write("negative.mvk", bytes);
    Handle* onto = morvik_with_dict(scratch.write("small.txt", kSmallDict).c_str());
    ASSERT_NE(onto, nullptr);
    const std::string before = observe_handle(onto);
    ::testing::internal::CaptureStderr();
    morvik_load_dict(onto, path.c_str());
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), report_of("the trie names record -5 of 11"));
    EXPECT_EQ(observe_handle(onto), before);
    morvik_free(onto);
}

// Every byte of a file counts towards its checksum, and so does its size:
// files whose sizes end in every remainder of 8 and of 32 bytes, each byte
// but the checksum's own changed in turn, and a zero byte added.
TEST(CompiledDict, ChecksumCoversEveryByteAndTheSize) {
    using morvik::compiled::checksum;
    using morvik::compiled::kChecksumAt;
    const auto sum = [](const std::string& f) { return checksum(std::as_bytes(std::span(f.data(), f.size()))); };
    for (std::size_t size = kChecksumAt + 8; size <= kChecksumAt + 8 + 64; ++size) {
        SCOPED_TRACE(size);
        std::string file(size, '\0');
        for (std::size_t i = 0; i < size; ++i) file[i] = static_cast<char>(i * 7 + 1);
        const std::uint64_t whole = sum(file);
        for (std::size_t i = 0; i < size; ++i) {
            if (i >= kChecksumAt && i < kChecksumAt + 8) continue;
            std::string changed = file;
            changed[i] ^= 0x10;
            EXPECT_NE(sum(changed), whole) << "byte " << i;
        }
        // A zero byte more pads the last word as it was padded.
        EXPECT_NE(sum(file + '\0'), whole);
    }
}

// Whatever byte of a compiled file is changed, loading it either fails with
// an InvalidData report or gives a segmenter whose cuts are the text's own
// bytes and whose tags are UTF-8. (The sanitizer build checks that no read
// leaves the file.)
TEST(CompiledDict, FlippedBytesAnywhereAreHarmless) {
    const std::string good = small_compiled();
    const std::string text = "我来到北京清华大学，中国人民abc é𠀀字华大学生";
    std::size_t loaded = 0, refused = 0;
    for (std::size_t at = 0; at < good.size(); at += (at < 1024 ? 1 : 13)) {
        for (const unsigned char mask : {0x01, 0x80, 0xFF}) {
            std::string bytes = good;
            bytes[at] = static_cast<char>(bytes[at] ^ mask);
            auto file = morvik::CompiledFile::copy_of(std::as_bytes(std::span(bytes.data(), bytes.size())));
            auto result = Segmenter::from_compiled(file);
            if (auto* error = std::get_if<morvik::Error>(&result)) {
                ++refused;
                EXPECT_TRUE(error->debug().starts_with("Io(Custom { kind: InvalidData, ")) << at << ": " << error->debug();
                continue;
            }
            ++loaded;
            Segmenter& m = std::get<Segmenter>(result);
            for (const bool hmm : {false, true}) {
                EXPECT_EQ(morvik::testing::joined(m.cut(text, hmm)), text) << "byte " << at;
                for (const morvik::Tag& t : m.tag(text, hmm)) EXPECT_TRUE(morvik::utf8::validate(t.tag).ok) << at;
            }
            std::string all;
            for (const auto w : m.cut_all(text)) {
                ASSERT_GE(w.data(), text.data());
                ASSERT_LE(w.data() + w.size(), text.data() + text.size());
            }
            Segmenter onto = dict_from("中国 1\n");
            onto.load_compiled(file->bytes());
            // Adding a word copies the viewed tables; it must work from any
            // of them.
            m.add_word("新词", 3, std::string_view("n"));
            EXPECT_TRUE(m.lookup("新词"));
        }
    }
    EXPECT_GT(loaded, 0u);
    EXPECT_GT(refused, 0u);
}

// Loading a compiled file onto words already there is loading the text it
// was made from: the same records in the same order, frequencies, tags,
// total and longest word length.
TEST(CompiledDict, LoadingOntoASegmenterIsLoadingItsText) {
    const std::string base = "北京 9 ns\n大学 1 x\n甲乙丙丁戊 3\n";
    const std::string added = "大学 7 n\n新词 2 n\n大学 8 y\n北 1\n新词 4\n";
    Segmenter by_text = dict_from(base);
    morvik::StringLineSource lines(added);
    ASSERT_FALSE(by_text.load_dict(lines));

    Segmenter by_compiled = dict_from(base);
    const std::string compiled = dict_from(added).compile("added.txt");
    ASSERT_FALSE(by_compiled.load_compiled(std::as_bytes(std::span(compiled.data(), compiled.size()))));

    ASSERT_EQ(by_compiled.record_count(), by_text.record_count());
    for (std::size_t i = 0; i < by_text.record_count(); ++i) {
        EXPECT_EQ(by_compiled.record(i).word, by_text.record(i).word);
        EXPECT_EQ(by_compiled.record(i).freq, by_text.record(i).freq);
        EXPECT_EQ(by_compiled.record(i).tag, by_text.record(i).tag);
    }
    EXPECT_EQ(by_compiled.total(), by_text.total());
    EXPECT_EQ(by_compiled.longest_word_len(), by_text.longest_word_len());
}

// A compiled file whose records hold words that a text could not (white
// space, bytes that are not UTF-8) maps without harm, but does not load onto
// a segmenter, which it would leave with entries no text gives.
TEST(CompiledDict, WordsNoTextHoldsDoNotLoadOntoASegmenter) {
    Segmenter odd = Segmenter::empty();
    odd.add_word("中\xE4\xB8", 5, std::string_view("n"));  // ends inside a character
    odd.add_word("两 字", 5, std::nullopt);
    const std::string compiled = odd.compile("odd");
    auto mapped = Segmenter::from_compiled(
        morvik::CompiledFile::copy_of(std::as_bytes(std::span(compiled.data(), compiled.size()))));
    ASSERT_TRUE(std::holds_alternative<Segmenter>(mapped));
    const std::string text = "中中国两 字";
    EXPECT_EQ(morvik::testing::joined(std::get<Segmenter>(mapped).cut(text, true)), text);

    Segmenter m = dict_from("中国 1\n");
    const auto error = m.load_compiled(std::as_bytes(std::span(compiled.data(), compiled.size())));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->debug(),
              "Io(Custom { kind: InvalidData, error: \"compiled dictionary: record 0 is no dictionary entry (white "
              "space or bytes that are not UTF-8 in its word or tag)\" })");
    EXPECT_EQ(m.record_count(), 1u);
}

// Two handles on one compiled file: what is added to one reaches neither the
// other nor the file.
TEST(CompiledDict, TwoHandlesOnOneFileStayApart) {
    Scratch scratch;
    const std::string compiled = small_compiled();
    const std::string path = scratch.write("shared.mvk", compiled);
    // 清华 and 清华大 end before 清华大学 of the file: the word graph merges
    // the overlay's words in by their ends.
    const std::string user = scratch.write("user.txt", "华大学 9 nz\n北京 1\n清华大 2\n清华 4 ns\n");
    const std::string text_path = scratch.write("small.txt", kSmallDict);

    Handle* first = morvik_with_dict(path.c_str());
    Handle* second = morvik_with_dict(path.c_str());
    Handle* by_text = morvik_with_dict(text_path.c_str());
    ASSERT_TRUE(first && second && by_text);
    const std::string untouched = observe_handle(second);
    EXPECT_EQ(untouched, observe_handle(by_text));

    for (Handle* m : {first, by_text}) {
        morvik_load_dict(m, user.c_str());
        morvik_add_word(m, "学生", 6, 40, "n", 1);
        morvik_add_word(m, "中国", 6, 1, nullptr, 0);
    }
    EXPECT_EQ(observe_handle(first), observe_handle(by_text));
    EXPECT_NE(observe_handle(first), untouched);
    EXPECT_EQ(observe_handle(second), untouched);

    std::ifstream in(path, std::ios::binary);
    const std::string after((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(after, compiled) << "the file changed";
    morvik_free(first);
    morvik_free(second);
    morvik_free(by_text);
}

// A pipe cannot be mapped: a compiled file through one is read, all of it
// (the bytes read to tell it from a text included).
TEST(CompiledDict, ThroughAPipeItIsRead) {
    Scratch scratch;
    const std::string text_path = scratch.write("small.txt", kSmallDict);
    const std::string fifo = scratch.write("fifo", "") + ".pipe";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string compiled = small_compiled();
    std::thread writer([&] { std::ofstream(fifo, std::ios::binary) << compiled; });
    Handle* piped = morvik_with_dict(fifo.c_str());
    writer.join();
    ASSERT_NE(piped, nullptr);
    Handle* by_text = morvik_with_dict(text_path.c_str());
    EXPECT_EQ(observe_handle(piped), observe_handle(by_text));
    morvik_free(piped);
    morvik_free(by_text);
}

// Changes to a segmenter over a compiled file are kept beside the file's
// records, which stay where they are: a word of the file re-added with a
// new frequency, and a new word, are found, cut and counted by the new
// figures, another segmenter on the same bytes keeps the old ones, and the
// compiled form written afterwards is that of the text with the changes.
TEST(CompiledDict, ChangesOverAFileLeaveItsRecordsInPlace) {
    const std::string compiled = small_compiled();
    const auto file = morvik::CompiledFile::copy_of(std::as_bytes(std::span(compiled.data(), compiled.size())));
    auto made = Segmenter::from_compiled(file);
    auto other_made = Segmenter::from_compiled(file);
    ASSERT_TRUE(std::holds_alternative<Segmenter>(made) && std::holds_alternative<Segmenter>(other_made));
    Segmenter& m = std::get<Segmenter>(made);
    const Segmenter& other = std::get<Segmenter>(other_made);
    Segmenter by_text = dict_from(kSmallDict);

    const std::size_t china = *m.lookup("中国");
    const std::uint64_t total_before = m.total();
    const std::vector<std::string_view> cut_before = m.cut("清华大学", false);
    EXPECT_EQ(cut_before, by_text.cut("清华大学", false));
    for (Segmenter* s : {&m, &by_text}) {
        s->add_word("中国", 3, std::nullopt);
        s->add_word("华大", 1000, std::string_view("x"));  // known: the tag stays
        s->add_word("新词", 7, std::string_view("nz"));
    }
    EXPECT_EQ(m.lookup("中国"), china);
    EXPECT_EQ(m.record(china).freq, 3u);
    EXPECT_EQ(m.total(), total_before - 10 + 3 - 2 + 1000 + 7);
    EXPECT_EQ(m.total(), m.records().freq_sum());
    EXPECT_EQ(m.record(*m.lookup("华大")).tag, "");
    EXPECT_EQ(m.lookup("新词"), m.record_count() - 1);
    EXPECT_EQ(m.cut("清华大学", false), by_text.cut("清华大学", false));
    EXPECT_EQ(m.tag("新词中国", false).front().tag, "nz");

    // The file's records are still read where they lie.
    const auto* first = reinterpret_cast<const char*>(file->bytes().data());
    const std::string_view word = m.record(china).word;
    EXPECT_TRUE(word.data() >= first && word.data() < first + file->bytes().size());
    EXPECT_EQ(m.records().viewed_count(), other.record_count());

    EXPECT_EQ(other.record(china).freq, 10u);
    EXPECT_EQ(other.total(), total_before);
    EXPECT_EQ(other.cut("清华大学", false), cut_before);
    EXPECT_FALSE(other.lookup("新词"));

    // Written out and mapped again, the records are those of the text with
    // the changes (the trie is laid out anew, so its bytes may differ).
    const std::string rewritten = m.compile("small.txt");
    auto again = Segmenter::from_compiled(
        morvik::CompiledFile::copy_of(std::as_bytes(std::span(rewritten.data(), rewritten.size()))));
    ASSERT_TRUE(std::holds_alternative<Segmenter>(again));
    const Segmenter& reread = std::get<Segmenter>(again);
    ASSERT_EQ(reread.record_count(), by_text.record_count());
    for (std::size_t i = 0; i < by_text.record_count(); ++i) {
        EXPECT_EQ(reread.record(i).word, by_text.record(i).word);
        EXPECT_EQ(reread.record(i).freq, by_text.record(i).freq);
        EXPECT_EQ(reread.record(i).tag, by_text.record(i).tag);
        EXPECT_EQ(reread.lookup(by_text.record(i).word), i);
    }
    EXPECT_EQ(reread.total(), by_text.total());
    // Setting a file's word back to its own frequency reads the file again.
    m.add_word("中国", 10, std::nullopt);
    EXPECT_EQ(m.record(china).freq, 10u);
}
