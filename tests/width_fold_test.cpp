// Full-width folding: which characters fold, and cuts of the folded text
// given back as spans of the text as written.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/keywords/keyword_extract.hpp"
#include "engine/keywords/textrank.hpp"
#include "engine/keywords/tfidf.hpp"
#include "engine/text/utf8.hpp"
#include "engine/text/width_fold.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::Width;
using morvik::WidthFold;
using morvik::testing::joined;
using morvik::testing::strings;

namespace {

using Words = std::vector<std::string>;

// Neither Latin letters, digits, 在 nor 北京大学 have an entry, so runs such as 1996 or internet must
// be put together by the cut itself, and 北京大学 has to come out as two words.
const char* const kDictionary = "北京 100 ns\n大学 100 n\n年 100 m\n互联网 100 n\n";

// The views copy no bytes and last no longer than the storage behind the tags' words; the one call
// joins them within the same expression.
std::vector<std::string_view> tag_words(const std::vector<morvik::Tag>& tags) {
    std::vector<std::string_view> words;
    for (const morvik::Tag& t : tags) words.push_back(t.word);
    return words;
}

// The cases shared with the tool's and the PHP package's tests.
struct FoldCase {
    // The members stand in the order of the table's tab-separated columns, because fold_cases
    // fills them by position.
    std::string text;
    std::string folded;
    Words cut;      // precise, without the HMM
    Words cut_hmm;  // precise, with it
};

// Cuts at the three-byte separator, so a word that is itself a space survives: "a /   / b" gives
// "a", " " and "b". A field without a separator is one word, and an empty field gives one empty
// word, not an empty list.
Words split_words(const std::string& field) {
    Words words;
    std::size_t at = 0;
    for (std::size_t sep; (sep = field.find(" / ", at)) != std::string::npos; at = sep + 3) {
        words.push_back(field.substr(at, sep - at));
    }
    words.push_back(field.substr(at));
    return words;
}

std::vector<FoldCase> fold_cases() {
    std::ifstream in(MORVIK_SOURCE_DIR "/tests/width_fold_cases.txt", std::ios::binary);
    std::vector<FoldCase> cases;
    for (std::string line; std::getline(in, line);) {
        // A text that begins with # can therefore not be a case in the table.
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> fields;
        std::size_t at = 0;
        for (std::size_t tab; (tab = line.find('\t', at)) != std::string::npos; at = tab + 1) {
            fields.push_back(line.substr(at, tab - at));
        }
        // The last field has no tab after it; it is added even when empty, so a line ending in a
        // tab still counts that field.
        fields.push_back(line.substr(at));
        // A stray or lost tab would otherwise shift the columns or make the indexing below run
        // past the end.
        if (fields.size() != 4) throw std::runtime_error("width_fold_cases.txt: not 4 fields: " + line);
        cases.push_back({fields[0], fields[1], split_words(fields[2]), split_words(fields[3])});
    }
    return cases;
}

Morvik fold_case_dictionary() {
    std::ifstream in(MORVIK_SOURCE_DIR "/tests/width_fold_dict.txt", std::ios::binary);
    // The parentheses around the first iterator keep the line from being read as a function
    // declaration.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return morvik::testing::dict_from(text);
}

}  // namespace

TEST(WidthFold, FoldsTheFullWidthFormsAndTheIdeographicSpaceOnly) {
    const std::vector<FoldCase> table = fold_cases();
    // An unreadable table gives no cases rather than an error, and the loop would then pass
    // without checking anything.
    ASSERT_FALSE(table.empty());
    std::vector<FoldCase> cases = table;
    cases.push_back({"", "", {}, {}});
    for (const FoldCase& c : cases) {
        const WidthFold fold(c.text);
        EXPECT_EQ(fold.folded(), c.folded) << c.text;
        EXPECT_EQ(morvik::fold_width(c.text), c.folded) << c.text;
        // One character folds to one character although its bytes shrink, as １ (3 bytes) becomes 1
        // (1 byte). Character offsets thus mean the same in both texts.
        EXPECT_EQ(morvik::utf8::count_chars(fold.folded()), morvik::utf8::count_chars(c.text)) << c.text;
    }
    // Nothing to fold: the text itself, not a copy.
    const std::string_view plain = "北京abc！？";
    // The first 9 bytes are 北京 (6) and abc (3), which stops just before the full-width marks that
    // would fold.
    const WidthFold unchanged(plain.substr(0, 9));
    EXPECT_FALSE(unchanged.changed());
    EXPECT_EQ(unchanged.folded().data(), plain.data());
}

TEST(WidthFold, CutsOfTheSharedCasesGiveTheWordsAsWritten) {
    const Morvik m = fold_case_dictionary();
    const std::vector<FoldCase> cases = fold_cases();
    ASSERT_FALSE(cases.empty());
    for (const FoldCase& c : cases) {
        EXPECT_EQ(strings(morvik::cut(m, c.text, false, Width::Folded)), c.cut) << c.text;
        EXPECT_EQ(strings(morvik::cut(m, c.text, true, Width::Folded)), c.cut_hmm) << c.text;
    }
}

class WidthFoldCut : public ::testing::Test {
protected:
    // The member shares its name with the namespace. Before :: just namespaces and types are
    // looked up, so morvik::cut is the free function, while morvik.cut_all is called on this
    // object.
    const Morvik morvik = morvik::testing::dict_from(kDictionary);
};

TEST_F(WidthFoldCut, FullWidthNumbersAndLettersAreCutAsTheirAsciiForms) {
    const std::string text = "１９９６年ｉｎｔｅｒｎｅｔ在北京大学";
    EXPECT_EQ(strings(morvik::cut(morvik, text, false, Width::Folded)),
              (Words{"１９９６", "年", "ｉｎｔｅｒｎｅｔ", "在", "北京", "大学"}));
    // As written, each full-width character is a word of its own.
    EXPECT_EQ(strings(morvik::cut(morvik, "１９９６", false, Width::AsWritten)), (Words{"１", "９", "９", "６"}));

    const std::vector<morvik::Tag> tags = morvik::tag(morvik, "ｉｎｔｅｒｎｅｔ　１９９６", false, Width::Folded);
    ASSERT_EQ(tags.size(), 3u);
    EXPECT_EQ(tags[0].word, "ｉｎｔｅｒｎｅｔ");
    EXPECT_EQ(tags[0].tag, "eng");
    // The cut sees an ASCII space here, but the word must be the ideographic one that was written.
    EXPECT_EQ(tags[1].word, "　");
    EXPECT_EQ(tags[2].word, "１９９６");
    EXPECT_EQ(tags[2].tag, "m");
}

TEST_F(WidthFoldCut, WordsAreSpansOfTheOriginalAndOffsetsCountItsCharacters) {
    // Generated lines of full-width and ASCII forms, ideographic spaces,
    // dictionary words and other Han characters.
    const char* const pieces[] = {"１", "9", "ａ", "Z", "ｉｎｔｅｒｎｅｔ", "　", " ", "北京", "大学", "年",
                                  "的", "！", "%", "％", "互联网", "～", "\xEF\xBC\x80"};
    // A fixed seed, and remainders instead of a library distribution, give the same lines on every
    // run and platform.
    std::mt19937 random(7);
    for (int line = 0; line < 300; ++line) {
        std::string text;
        const int count = static_cast<int>(random() % 12);
        // The last piece is U+FF00, one below the first full-width form U+FF01, so it tries the
        // edge of the range. A count of 0 leaves the text empty.
        for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
        for (const bool hmm : {false, true}) {
            const auto words = morvik::cut(morvik, text, hmm, Width::Folded);
            // No byte may be lost, repeated or moved, whatever the widths.
            ASSERT_EQ(joined(words), text);
            for (const std::string_view w : words) {
                ASSERT_GE(w.data(), text.data()) << "views into the original text";
                ASSERT_LE(w.data() + w.size(), text.data() + text.size());
            }
            ASSERT_EQ(joined(tag_words(morvik::tag(morvik, text, hmm, Width::Folded))), text);
        }
        // Every token is the original's characters [start, end).
        std::vector<std::size_t> char_starts;
        // Bytes of the form 10xxxxxx continue a character; any other byte starts one.
        for (std::size_t pos = 0; pos < text.size(); ++pos) {
            if ((static_cast<unsigned char>(text[pos]) & 0xC0) != 0x80) char_starts.push_back(pos);
        }
        // The closing entry gives a token that ends the text its byte end. For "１9" the starts are
        // 0, 3 and 4, so token [1, 2) is the bytes from 3 up to 4.
        char_starts.push_back(text.size());
        for (const auto mode : {morvik::TokenizeMode::Default, morvik::TokenizeMode::Search}) {
            for (const morvik::Token& t : morvik::tokenize(morvik, text, mode, true, Width::Folded)) {
                ASSERT_LT(t.start, t.end);
                ASSERT_LT(t.end, char_starts.size());
                ASSERT_EQ(t.word, std::string_view(text).substr(char_starts[t.start],
                                                                char_starts[t.end] - char_starts[t.start]));
            }
        }
        // The full and search cuts give the folded cuts' words, mapped.
        const WidthFold fold(text);
        // A folded 9 may stand for 9 or ９, so its bytes alone cannot tell which was written. The
        // words passed in must be views into fold.folded(), not copies.
        const auto mapped = [&](std::vector<std::string_view> words) {
            Words out;
            for (std::string_view w : words) out.emplace_back(fold.original(w));
            return out;
        };
        EXPECT_EQ(strings(morvik::cut_all(morvik, text, Width::Folded)), mapped(morvik.cut_all(fold.folded())));
        EXPECT_EQ(strings(morvik::cut_for_search(morvik, text, true, Width::Folded)),
                  mapped(morvik.cut_for_search(fold.folded(), true)));
    }
}

TEST_F(WidthFoldCut, KeywordsComeInTheirFoldedSpelling) {
    // The table lists 北京 alone, so internet is ranked without an entry of its own.
    const auto tfidf = morvik::keywords::TFIDF::with_idf_table(morvik, "北京 1");
    const auto textrank = morvik::keywords::TextRank::new_with_morvik(morvik);
    // Folded, the full-width word is the same word as the ASCII one; as
    // written it is eight single characters, which never count.
    const std::string text = "ｉｎｔｅｒｎｅｔ，internet，北京";
    EXPECT_EQ(morvik::keywords::extract_tags(tfidf, text, 10, {}, Width::Folded), (Words{"internet", "北京"}));
    EXPECT_EQ(morvik::keywords::extract_tags(tfidf, "ｉｎｔｅｒｎｅｔ，北京", 10, {}, Width::AsWritten), Words{"北京"});
    // The tag filter leaves out 北京, which the dictionary tags ns.
    EXPECT_EQ(morvik::keywords::extract_tags(textrank, text, 10, {"eng"}, Width::Folded), Words{"internet"});
}
