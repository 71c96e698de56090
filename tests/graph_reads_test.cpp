// The tagger's records come from what the route search kept of each block,
// and the search cut's sub-words from their own walks: they must be what
// lookups of the same words give, for words inside blocks, words outside
// them, words the HMM made and words added over a compiled file.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "engine/dictionary/compiled_file.hpp"
#include "engine/text/utf8.hpp"
#include "engine/text/word_class.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::Token;
using morvik::TokenizeMode;
using morvik::testing::dict_from;

namespace {

using Spans = std::vector<std::tuple<std::string, std::uint64_t, std::uint64_t>>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

// The sub-word rule over the precise cut, every piece looked up, as tokens.
Spans search_by_lookups(const Morvik& m, std::string_view text, bool hmm) {
    Spans out;
    std::uint64_t pos = 0;
    for (const std::string_view w : m.cut(text, hmm)) {
        std::vector<std::size_t> c;
        for (std::size_t at = 0; at < w.size(); at += morvik::utf8::char_len(static_cast<unsigned char>(w[at]))) {
            c.push_back(at);
        }
        const std::size_t n = c.size();
        c.push_back(w.size());
        for (const std::size_t piece : {std::size_t{2}, std::size_t{3}}) {
            if (n <= piece) continue;
            for (std::size_t j = 0; j + piece <= n; ++j) {
                const std::string_view p = w.substr(c[j], c[j + piece] - c[j]);
                if (m.lookup(p)) out.emplace_back(std::string(p), pos + j, pos + j + piece);
            }
        }
        out.emplace_back(std::string(w), pos, pos + n);
        pos += n;
    }
    return out;
}

Pairs tags_by_lookups(const Morvik& m, std::string_view text, bool hmm) {
    Pairs out;
    for (const std::string_view w : m.cut(text, hmm)) {
        const auto index = m.lookup(w);
        out.emplace_back(std::string(w), std::string(index ? m.record(*index).tag : morvik::word_class_tag(w)));
    }
    return out;
}

Spans spans(const std::vector<Token>& tokens) {
    Spans out;
    for (const Token& t : tokens) out.emplace_back(std::string(t.word), t.start, t.end);
    return out;
}

Pairs pairs(const std::vector<morvik::Tag>& tags) {
    Pairs out;
    for (const auto& t : tags) out.emplace_back(std::string(t.word), std::string(t.tag));
    return out;
}

std::vector<std::string> words_of(const Spans& tokens) {
    std::vector<std::string> out;
    for (const auto& t : tokens) out.push_back(std::get<0>(t));
    return out;
}

void expect_lookups_agree(const Morvik& m, const std::string& text) {
    for (const bool hmm : {false, true}) {
        SCOPED_TRACE(testing::Message() << "text=" << text << " hmm=" << hmm);
        const Spans expected = search_by_lookups(m, text, hmm);
        ASSERT_EQ(spans(m.tokenize(text, TokenizeMode::Search, hmm)), expected);
        ASSERT_EQ(morvik::testing::strings(m.cut_for_search(text, hmm)), words_of(expected));
        ASSERT_EQ(pairs(m.tag(text, hmm)), tags_by_lookups(m, text, hmm));
    }
}

// Sub-words of every length, a punctuation mark and a letter that are
// dictionary words outside the blocks, a word of frequency 0, and
// characters outside the Basic Multilingual Plane.
const char* const kDict =
    "中国 10 ns\n中国人 5 n\n国人 3\n人民 8 n\n中国人民 20 nt\n大学 6 n\n学生 7 n\n大学生 9 n\n"
    "生物 4\n物理学 3 n\n学 0 v\n国 1 n\n， 4 w\n+ 2 sym\nab 2 nx\n3 1 t\n"
    "\U00020000\U00020001 4 n\n";

const std::vector<std::string> kPool = {
    "中", "国", "人", "民", "大", "学", "生", "物", "理", "杭", "研", "a", "b", "3", ".",
    "+", " ", "\r\n", "，", "\U00020000", "\U00020001", "\xEF\xBF\xBD",
};

// kDict mapped from its compiled form, with words added over it: these
// live apart from the mapped trie, and the route search merges them in.
Morvik compiled_with_added_words() {
    const std::string bytes = dict_from(kDict).compile("t");
    auto mapped = Morvik::from_compiled(morvik::CompiledFile::copy_of(std::as_bytes(std::span(bytes.data(), bytes.size()))));
    Morvik m = std::move(std::get<Morvik>(mapped));
    m.add_word("人民大学", 30, std::string_view("nt"));
    m.add_word("物理", 3, std::string_view("n"));
    m.add_word("杭研", 1, std::string_view("nz"));
    m.add_word("国人民", 2, std::nullopt);
    return m;
}

}  // namespace

TEST(GraphReads, WordsOutsideBlocksAndAcrossBlocks) {
    const Morvik m = dict_from(kDict);
    struct Case {
        const char* name;
        std::string text;
        Pairs tags;
    };
    const Case cases[] = {
        // The comma is skip text: no block holds it, its record does.
        {"a dictionary word between blocks keeps its tag", "中国，人民",
         {{"中国", "ns"}, {"，", "w"}, {"人民", "n"}}},
        {"the same word in two blocks", "中国人民，中国人民",
         {{"中国人民", "nt"}, {"，", "w"}, {"中国人民", "nt"}}},
        // 3 is a dictionary word, but the joined run holding it is not.
        {"words missing from the dictionary inside a block", "杭研ba3",
         {{"杭", "x"}, {"研", "x"}, {"ba3", "eng"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pairs(m.tag(c.text, false)), c.tags);
        expect_lookups_agree(m, c.text);
    }
    // The pieces of the second block lie at offsets past the first.
    EXPECT_EQ(spans(m.tokenize("中国人民，中国人民", TokenizeMode::Search, false)),
              (Spans{{"中国", 0, 2}, {"国人", 1, 3}, {"人民", 2, 4}, {"中国人", 0, 3}, {"中国人民", 0, 4},
                     {"，", 4, 5},
                     {"中国", 5, 7}, {"国人", 6, 8}, {"人民", 7, 9}, {"中国人", 5, 8}, {"中国人民", 5, 9}}));
}

TEST(GraphReads, AddedWordsOverACompiledDictionary) {
    const Morvik m = compiled_with_added_words();
    EXPECT_EQ(pairs(m.tag("人民大学杭研", false)), (Pairs{{"人民大学", "nt"}, {"杭研", "nz"}}));
    EXPECT_EQ(morvik::testing::strings(m.cut_for_search("中国人民", false)),
              (std::vector<std::string>{"中国", "国人", "人民", "中国人", "国人民", "中国人民"}));
    expect_lookups_agree(m, "人民大学生物理学，中国人民大学");
}

TEST(GraphReads, RandomTextsAgreeWithLookups) {
    Morvik added = dict_from(kDict);
    added.add_word("人民大学", 30, std::string_view("nt"));
    const Morvik segmenters[] = {dict_from(kDict), std::move(added), compiled_with_added_words()};
    std::mt19937 rng(5);
    for (const Morvik& m : segmenters) {
        for (int i = 0; i < 1500; ++i) {
            std::string text;
            const int len = static_cast<int>(rng() % 24);
            for (int k = 0; k < len; ++k) text += kPool[rng() % kPool.size()];
            expect_lookups_agree(m, text);
        }
    }
}

// Pieces of the words of a few dozen characters and more (runs of Latin
// letters) are looked up by their bytes, those of shorter words from their
// characters decoded once: both must give the rule's pieces, for the
// dictionary's words and for words added over a compiled file.
TEST(GraphReads, LongWordsAgreeWithLookups) {
    // Letters so frequent that the route takes them one by one: the runs
    // stay whole.
    const char* const dict = "a 100000\nb 100000\n3 100000\nab 1\nba 1\nabb 1\nb3 1\n中国 3\n";
    const std::string bytes = dict_from(dict).compile("t");
    auto mapped = Morvik::from_compiled(morvik::CompiledFile::copy_of(std::as_bytes(std::span(bytes.data(), bytes.size()))));
    Morvik over_file = std::move(std::get<Morvik>(mapped));
    over_file.add_word("bb", 1, std::nullopt);
    over_file.add_word("3ab", 1, std::nullopt);
    const Morvik segmenters[] = {dict_from(dict), std::move(over_file)};
    std::mt19937 rng(7);
    for (const Morvik& m : segmenters) {
        for (int i = 0; i < 300; ++i) {
            std::string text = "中国";
            const int len = 20 + static_cast<int>(rng() % 60);
            for (int k = 0; k < len; ++k) text += "ab3"[rng() % 3];
            text += "中国";
            expect_lookups_agree(m, text);
        }
    }
}
