// TF-IDF extraction: reading IDF tables, the median, the scores and the
// keywords, and the built-in table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/keywords/idf_table.hpp"
#include "engine/keywords/tfidf.hpp"
#include "engine/text/utf8.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::keywords::AllowedTags;
using morvik::keywords::parse_idf_table;
using morvik::keywords::ranking_key;
using morvik::keywords::TFIDF;
using morvik::testing::dict_from;

namespace {

// The largest 64-bit value, which is what an IDF of inf becomes in the table: it has no finite
// scaled form, so it is held at the top of the range.
constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
// A limit no text here can reach, so extract_tags returns every keyword and the expected lists are
// complete.
constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

using Words = std::vector<std::string>;
using Scores = std::map<std::string, std::uint64_t>;

// The result is a map, so a comparison does not depend on the order in which the candidates
// arrive. Words are copied into strings of their own before the candidate list goes away.
Scores scores(const TFIDF& extractor, std::string_view text, Words allowed = {}) {
    Scores out;
    for (const auto& node : extractor.candidates(text, AllowedTags(std::move(allowed)))) {
        out.emplace(std::string(node.word), node.tfidf);
    }
    return out;
}

// A missing word reads as 0xDEAD, that is 57005 or an IDF of 0.0000057005, which no expected value
// here equals. An absent word thus fails a comparison without a null pointer being read.
std::uint64_t value_of(const morvik::keywords::IdfTable& dict, std::string_view word) {
    const std::uint64_t* v = dict.find(word);
    return v == nullptr ? 0xDEAD : *v;
}

// Dictionary words with the tags the tests select by; every pair of
// characters here is a word of its own, so the cut is predictable.
const char* const kDictionary =
    "一二 100 n\n三四 100 n\n五六 100 nr\n七八 100 v\n劳动防护 100 n\n"
    "的 1000 uj\n网易 100 nz\n";

}  // namespace

// Values are held as the IDF times 10^10. A number must fill its whole field, so 1e and 1,5 are
// refused, while .25, 3. and 1E1 pass. Negative numbers and NaN become 0. The literal for 丑 is in
// two pieces because a hex escape would otherwise take the 4 of 4.5 as one more digit.
TEST(IdfTableText, LinesAreTrimmedSplitAndCheckedAsTheyAreRead) {
    // White space of every kind separates; a line needs a word and a number.
    const std::string text =
        "  甲 1.5  \n"
        "\t乙\t2.5 further fields\n"
        "单\n"
        "\n"
        "丙 abc\n"
        "丁 1e\n"
        "寅 1,5\n"
        "戊 +0.5\n"
        "己 .25\n"
        "庚 3.\r\n"
        "辛 1E1\n"
        "壬 -2\n"
        "癸 inf\n"
        "子 NaN\n"
        "丑\xE3\x80\x80" "4.5\n"          // U+3000
        "卯\xC2\xA0\xE2\x80\x83" "6.5\n"  // U+00A0 U+2003
        "甲 9.0";
    const auto table = parse_idf_table(text);
    // 甲 occurs on the first and the last line with 1.5 and 9.0: the later value stands.
    const std::map<std::string, std::uint64_t> want = {
        {"甲", 90000000000}, {"乙", 25000000000}, {"戊", 5000000000}, {"己", 2500000000},
        {"庚", 30000000000}, {"辛", 100000000000}, {"壬", 0},         {"癸", kMax},
        {"子", 0},           {"丑", 45000000000}, {"卯", 65000000000},
    };
    // The size has to match as well, since the loop below looks up only expected words and would
    // not notice an extra one.
    EXPECT_EQ(table.view().size(), want.size());
    for (const auto& [word, scaled] : want) EXPECT_EQ(value_of(table.view(), word), scaled) << word;
    // Besides the words of refused lines, this looks for fields that are not the first on their
    // line: neither a number nor trailing text may become a word.
    for (const char* skipped : {"单", "丙", "丁", "寅", "1.5", "further"}) {
        EXPECT_EQ(table.view().find(skipped), nullptr) << skipped;
    }
    // Twelve accepted lines (甲 twice); descending: inf, 1e11, 9e10, 6.5e10,
    // 4.5e10, 3e10, [2.5e10], 1.5e10, ...
    EXPECT_EQ(table.accepted_lines, 12u);
    // The replaced 1.5 of 甲 has to stay in the pool: twelve values put position 6 at 2.5, but the
    // eleven final ones would put position 5 at 3.
    EXPECT_EQ(table.median_idf, 25000000000u);
}

// Positions count from 0. For 4, 3, 2, 1 the position is 4 / 2 = 2 and the median 2; for 9, 9, 1
// it is 3 / 2 = 1 and the median 9, where the distinct words alone would give 1. An empty pool has
// the median 0.
TEST(IdfTableText, MedianIsPositionHalfNOfThePoolInDescendingOrder) {
    const struct {
        const char* name;
        const char* text;
        std::uint64_t median;
        // Distinct words, not accepted lines: three lines with a twice make two words.
        std::size_t words;
    } cases[] = {
        {"odd count: the middle value", "a 1\nb 2\nc 3", 20000000000, 3},
        {"even count: the lower middle value", "a 1\nb 2\nc 3\nd 4", 20000000000, 4},
        {"two values: the lower", "a 1\nb 2", 10000000000, 2},
        {"one value", "a 5", 50000000000, 1},
        {"a duplicate line counts twice in the pool", "a 9\na 9\nb 1", 90000000000, 2},
        {"the pool keeps a replaced value", "a 1\na 8\nb 2", 20000000000, 2},
        {"order of the lines does not matter", "c 3\na 1\nd 4\nb 2", 20000000000, 4},
        {"no accepted line", "a\n\nb x", 0, 0},
        {"empty text", "", 0, 0},
    };
    for (const auto& c : cases) {
        const auto table = parse_idf_table(c.text);
        EXPECT_EQ(table.median_idf, c.median) << c.name;
        EXPECT_EQ(table.view().size(), c.words) << c.name;
    }
}

TEST(IdfTableText, ManyWordsAllFoundAfterTheMapFills) {
    const auto word = [](int i) {
        std::string w = "w";
        w += std::to_string(i);
        return w;
    };
    std::string text;
    for (int i = 0; i < 5000; ++i) {
        text += word(i);
        text += ' ';
        text += std::to_string(i);
        text += ".5\n";
    }
    const auto table = parse_idf_table(text);
    ASSERT_EQ(table.view().size(), 5000u);
    for (int i = 0; i < 5000; ++i) {
        // The fraction .5 is exact in binary, so the keys can be compared exactly: word 4999 has
        // 4999.5, which is 49995000000000. The cast makes the product 64 bits wide, as it soon
        // leaves the range of an int.
        EXPECT_EQ(value_of(table.view(), word(i)),
                  static_cast<std::uint64_t>(i) * 10000000000u + 5000000000u);
    }
    // Absent words of a length the table has, of lengths it lacks, and
    // prefixes and extensions of its words.
    for (const char* absent : {"w5000", "", "w", "w1x", "w49999", "w4999x", "v0", "w0000000000"}) {
        EXPECT_EQ(table.view().find(absent), nullptr) << absent;
    }
}

class TfidfExtraction : public ::testing::Test {
protected:
    // Extractors are made from this segmenter and still depend on it when they cut a text, so it
    // lives as long as the test body does.
    const Morvik morvik = dict_from(kDictionary);
};

TEST_F(TfidfExtraction, ScoreIsCountTimesScaledIdfOrTheMedian) {
    // Median of 139006776520, 12500000000, 75000000000: 75000000000.
    const TFIDF tfidf =
        TFIDF::with_idf_table(morvik, "劳动防护 13.900677652\n三四 1.25\n五六 7.5");
    // Two of the expected scores are built on the median, so a wrong one ends the test here
    // instead of showing up as wrong scores.
    ASSERT_EQ(tfidf.median_idf(), 75000000000u);
    EXPECT_EQ(value_of(tfidf.idf_dict(), "劳动防护"), 139006776520u);

    const Scores want = {
        {"劳动防护", 139006776520},  // once, with its IDF 13.900677652
        {"三四", 37500000000},       // three times 12500000000
        {"一二", 75000000000},       // not in the table, once: the median
        {"七八", 150000000000},      // not in the table, twice
    };
    // Comparing whole maps also shows that the commas between the words yield no candidates.
    EXPECT_EQ(scores(tfidf, "劳动防护，三四三四三四，一二，七八七八"), want);
    // The count can outweigh the IDF: 七八 scores 2 × 7.5 = 15 and passes 劳动防护 with 13.9, although
    // its single IDF is lower.
    EXPECT_EQ(tfidf.extract_tags("劳动防护，三四三四三四，一二，七八七八", 10, {}),
              (Words{"七八", "劳动防护", "一二", "三四"}));
}

// 五六, 七八 and 九十 are not in the text. They hold the median at 2.0 in each case: with 三四 near 4 the
// pool is 4, 3, 2, 1 and position 2 is 2.0. In a tie 一二 leads because 一 (E4 B8 80) sorts before 三
// (E4 B8 89).
TEST_F(TfidfExtraction, EqualScoresComeInByteOrderOfTheWord) {
    // 一二 is missing from the table and occurs twice: 2 × median = 4e10.
    // 三四 occurs once; its IDF decides against that by one unit.
    const struct {
        // Kept as text because it is pasted into a table line. One unit in the tenth decimal is
        // one unit of the scaled score: 4.0000000001 gives 40000000001 against 40000000000.
        const char* idf;
        Words keywords;
    } cases[] = {
        {"4.0", {"一二", "三四"}},           // a tie: byte order
        {"4.0000000001", {"三四", "一二"}},  // one more
        {"3.9999999999", {"一二", "三四"}},  // one less
    };
    for (const auto& c : cases) {
        const TFIDF tfidf = TFIDF::with_idf_table(
            morvik, std::string("三四 ") + c.idf + "\n五六 2.0\n七八 1.0\n九十 3.0");
        ASSERT_EQ(tfidf.median_idf(), 20000000000u) << c.idf;
        EXPECT_EQ(tfidf.extract_tags("一二，一二，三四", 2, {}), c.keywords) << c.idf;
    }
}

TEST_F(TfidfExtraction, SingleCharactersAndStopWordsNeverCount) {
    // 的 has an IDF of its own and occurs seven times in the next text, so only its length or the
    // stop words can keep it out. The median is 0.5, the lower of the two values.
    const TFIDF tfidf = TFIDF::with_idf_table(morvik, "的 0.5\n一二 1.0");
    EXPECT_EQ(tfidf.extract_tags("的的的的的的一二的", kAll, {}), Words{"一二"});
    // Case forms are different words, but every case form of a stop word
    // is left out. Morvik occurs twice; morvik and these tie.
    EXPECT_EQ(tfidf.extract_tags("the The THE these Morvik morvik Morvik a I", kAll, {}),
              (Words{"Morvik", "morvik", "these"}));
}

TEST_F(TfidfExtraction, AllowedTagsSelectWholeTags) {
    const TFIDF tfidf = TFIDF::with_idf_table(morvik, "一二 3\n五六 2\n七八 1");
    const char* const text = "一二，五六，七八，hello";
    // The median of 3, 2, 1 is 2, which ties hello with 五六. hello comes first because its ASCII
    // bytes are below the lead byte of any Chinese character.
    const struct {
        // An empty list allows every tag. The order of the tags and repeats among them make no
        // difference, as the case with v twice shows.
        Words allowed;
        Words keywords;
    } cases[] = {
        {{}, {"一二", "hello", "五六", "七八"}},  // hello has the median, as 五六
        {{"n"}, {"一二"}},  // 五六 is nr
        {{"nr"}, {"五六"}},
        {{"v", "n", "v"}, {"一二", "七八"}},
        {{"eng"}, {"hello"}},
        {{"x"}, {}},   // punctuation is tagged x but is one character
        {{"zz"}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tfidf.extract_tags(text, kAll, c.allowed), c.keywords) << testing::PrintToString(c.allowed);
    }
}

TEST_F(TfidfExtraction, TopKBoundsTheResult) {
    const TFIDF tfidf = TFIDF::with_idf_table(morvik, "一二 3\n五六 2\n七八 1");
    const char* const text = "七八一二五六";
    EXPECT_EQ(tfidf.extract_tags(text, 0, {}), Words{});
    EXPECT_EQ(tfidf.extract_tags(text, 1, {}), Words{"一二"});
    EXPECT_EQ(tfidf.extract_tags(text, 2, {}), (Words{"一二", "五六"}));
    // Asking for more than there is returns the three keywords without padding.
    EXPECT_EQ(tfidf.extract_tags(text, 4, {}), (Words{"一二", "五六", "七八"}));
    EXPECT_EQ(tfidf.extract_tags(text, kAll, {}), (Words{"一二", "五六", "七八"}));
    EXPECT_EQ(tfidf.extract_tags("", kAll, {}), Words{});
    // A text can have words and still no keywords: punctuation and 的 are single characters.
    EXPECT_EQ(tfidf.extract_tags("，。的", kAll, {}), Words{});
}

TEST_F(TfidfExtraction, CutsWithoutTheHmm) {
    // No character of the text is in the dictionary: without the HMM it is
    // cut into single characters, none of which counts.
    const TFIDF tfidf = TFIDF::with_idf_table(morvik, "网易 1");
    EXPECT_EQ(tfidf.extract_tags("小明硕士毕业于中国科学院计算所", kAll, {}), Words{});
    // A dictionary word is still found beside characters the dictionary lacks; the rest falls
    // apart into single characters.
    EXPECT_EQ(tfidf.extract_tags("网易小明硕士", kAll, {}), Words{"网易"});
}

TEST_F(TfidfExtraction, SeesWordsAddedToTheSegmenterLater) {
    // A segmenter of its own, since the one in the fixture is const and cannot take new words.
    Morvik m = dict_from(kDictionary);
    const TFIDF tfidf = TFIDF::with_idf_table(m, "一二 1");
    EXPECT_EQ(tfidf.extract_tags("摩维克", kAll, {}), Words{});
    // The word is added after the extractor was made, so it can be found only if the extractor
    // consults the live segmenter. It has no IDF and scores the median.
    m.add_word("摩维克", 1000, "nz");
    EXPECT_EQ(tfidf.extract_tags("摩维克", kAll, {}), Words{"摩维克"});
}

TEST_F(TfidfExtraction, ACopyOutlivesTheOriginalAndItsText) {
    // The table text is a temporary that is gone after this statement, so the words must not point
    // into it. The unique_ptr lets the original be destroyed before the copy is used.
    auto original = std::make_unique<TFIDF>(TFIDF::with_idf_table(morvik, std::string("一二 3\n五六 2")));
    const TFIDF copy = *original;
    original.reset();
    EXPECT_EQ(value_of(copy.idf_dict(), "一二"), 30000000000u);
    EXPECT_EQ(copy.extract_tags("五六一二", kAll, {}), (Words{"一二", "五六"}));
}

// The built-in table, checked against data/idf.txt.
namespace {

std::string read_file(const std::string& path) {
    // Binary mode keeps line ends as they are stored, which the check for carriage returns needs.
    // A file that cannot be opened reads as an empty string.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Compatibility ideographs from U+F900 and the zero 〇 (U+3007) lie outside these ranges, so a word
// containing one is not all Han.
bool is_cjk_unified_ideograph(char32_t c) {
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF) ||
           (c >= 0x20000 && c <= 0x2EE5F) || (c >= 0x30000 && c <= 0x323AF);
}

bool all_han(std::string_view word) {
    // Without this an empty word would pass, as the loop would find nothing to object to.
    if (word.empty()) return false;
    // decode reports the byte length of the character through len, and the loop moves on by that
    // amount alone.
    for (std::size_t pos = 0, len = 0; pos < word.size(); pos += len) {
        if (!is_cjk_unified_ideograph(morvik::utf8::decode(word, pos, len))) return false;
    }
    return true;
}

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline yields a last line without a newline too, and no extra empty line after a final
    // newline.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

}  // namespace

TEST(BuiltinIdfTable, IsDataIdfTxtInItsFormat) {
    const std::string file = read_file(MORVIK_SOURCE_DIR "/data/idf.txt");
    ASSERT_FALSE(file.empty());
    EXPECT_NE(file.back(), '\n');
    EXPECT_EQ(file.find('\r'), std::string::npos);

    std::set<std::string> words;
    std::size_t bad = 0;
    for (const std::string& line : split_lines(file)) {
        const auto space = line.find(' ');
        const auto point = line.find('.');
        // The tests run from left to right: both separators must exist before their positions are
        // used, and insert comes last, so only a well-formed line enters the set. Its second is
        // false for a repeated word. An ending of 13.900677652 has nine digits after the point,
        // within the 8 to 11 allowed.
        const bool ok = space != std::string::npos && point != std::string::npos && point > space &&
                        all_han(line.substr(0, space)) &&
                        line.find_first_not_of("0123456789.", space + 1) == std::string::npos &&
                        line.size() - point - 1 >= 8 && line.size() - point - 1 <= 11 &&
                        words.insert(line.substr(0, space)).second;
        // bad rises for every failing line, but only the first five are printed, so a broken file
        // does not flood the output.
        if (!ok && ++bad <= 5) ADD_FAILURE() << "malformed or repeated line: " << line;
    }
    EXPECT_EQ(bad, 0u);
}

TEST(BuiltinIdfTable, EqualsWhatReadingDataIdfTxtGives) {
    const auto parsed = parse_idf_table(read_file(MORVIK_SOURCE_DIR "/data/idf.txt"));
    const morvik::keywords::IdfTable& builtin = morvik::keywords::builtin_idf_table();
    // An unreadable file parses to no words; stopping here keeps that from looking like a mismatch
    // in the built-in table.
    ASSERT_GT(parsed.words, 0u);
    ASSERT_EQ(builtin.size(), parsed.words);
    EXPECT_EQ(builtin.median_idf(), parsed.median_idf);
    std::size_t differ = 0;
    const auto compare = [&](const morvik::keywords::IdfTable& from, const morvik::keywords::IdfTable& in) {
        from.for_each([&](std::string_view word, std::uint64_t scaled) {
            const std::uint64_t* found = in.find(word);
            // The null test comes first, so a missing word is counted without being dereferenced.
            if ((found == nullptr || *found != scaled) && ++differ <= 5) {
                ADD_FAILURE() << word << ": " << scaled << " against "
                              << (found == nullptr ? std::string("nothing") : std::to_string(*found));
            }
        });
    };
    // Both directions are needed: the first finds words the built-in table lacks, the second those
    // only it has. A word with two different values is counted in each.
    compare(parsed.view(), builtin);
    compare(builtin, parsed.view());
    EXPECT_EQ(differ, 0u) << "regenerate with tools/gen_idf_table.py";
}

TEST(BuiltinIdfTable, HoldsEveryWordAndTheMedianOfTheValues) {
    // Only the table is examined, so a segmenter without a dictionary is enough.
    const Morvik m = Morvik::empty();
    const TFIDF tfidf = TFIDF::new_with_morvik(m);
    const std::vector<std::string> lines = split_lines(read_file(MORVIK_SOURCE_DIR "/data/idf.txt"));
    // Sizes agree only if each line brings a word of its own, since a repeated word would leave
    // the table smaller than the file.
    ASSERT_EQ(tfidf.idf_dict().size(), lines.size());

    std::vector<std::uint64_t> pool;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto space = lines[i].find(' ');
        // The value is read here with strtod and scaled by ranking_key, so the table is compared
        // with a reading that does not go through parse_idf_table.
        const std::uint64_t scaled = ranking_key(std::strtod(lines[i].c_str() + space + 1, nullptr));
        pool.push_back(scaled);
        ASSERT_EQ(value_of(tfidf.idf_dict(), lines[i].substr(0, space)), scaled) << lines[i];
    }
    // Recomputes the median by a full sort in descending order, with the same position n / 2 as
    // for parsed tables.
    std::sort(pool.begin(), pool.end(), std::greater<>{});
    EXPECT_EQ(tfidf.median_idf(), pool[pool.size() / 2]);
}

TEST(BuiltinIdfTable, CoversEveryHanWordOfTheDefaultDictionary) {
    const Morvik m = Morvik::empty();
    const TFIDF tfidf = TFIDF::new_with_morvik(m);
    std::size_t missing = 0;
    for (const std::string& line : split_lines(read_file(MORVIK_SOURCE_DIR "/data/dict.txt"))) {
        const std::string word = line.substr(0, line.find_first_of(" \t"));
        // Only words that the table's format admits and that can become keywords are required:
        // single characters are never extracted, and the table holds Han words alone.
        if (morvik::utf8::count_chars(word) < 2 || !all_han(word)) continue;
        if (tfidf.idf_dict().find(word) == nullptr && ++missing <= 5) {
            ADD_FAILURE() << word << " is missing; rerun tools/build_idf.py";
        }
    }
    EXPECT_EQ(missing, 0u);
}

TEST(BuiltinIdfTable, FunctionWordsWeighLessThanContentWords) {
    const Morvik m = Morvik::empty();
    const TFIDF tfidf = TFIDF::new_with_morvik(m);
    auto idf = [&](const char* word) {
        const std::uint64_t* v = tfidf.idf_dict().find(word);
        EXPECT_NE(v, nullptr) << word;
        // A missing word returns 0 after its failure is recorded, so the comparisons go on; a
        // function word that is absent cannot pass unnoticed through its low value.
        return v == nullptr ? 0 : *v;
    };
    for (const char* function_word : {"我们", "没有", "这个", "他们", "可以", "因为", "已经", "但是"}) {
        for (const char* content_word : {"计算机", "冬虫夏草", "股票", "氨基酸", "足球", "火锅"}) {
            EXPECT_LT(idf(function_word), idf(content_word)) << function_word << " " << content_word;
        }
        // A bound that does not depend on the chosen content words: each function word must stay
        // below a quarter of what an unknown word gets.
        EXPECT_LT(idf(function_word), tfidf.median_idf() / 4) << function_word;
    }
}
