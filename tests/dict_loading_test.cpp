// Loading dictionary texts: line formats, frequencies and tags, failures,
// byte-order marks, the line limit, repeated words and further loads.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "engine/dictionary/dict_format.hpp"
#include "engine/dictionary/file_line_source.hpp"
#include "engine/support/portable_math.hpp"
#include "engine/text/utf8.hpp"
#include "test_support.hpp"

using morvik::Error;
using morvik::Morvik;
using morvik::StringLineSource;
using morvik::testing::dict_from;

namespace {

morvik::Record record_of(const Morvik& m, std::string_view word) {
    const auto i = m.lookup(word);
    if (!i) throw std::runtime_error("no record for word");
    return m.record(*i);
}

std::optional<Error> load(Morvik& m, std::string_view text) {
    StringLineSource source(text);
    return m.load_dict(source);
}

}  // namespace

TEST(DictLoading, LineFormats) {
    struct Case {
        const char* name;
        std::string text;
        std::string word;
        std::uint64_t freq;
        std::string tag;
    };
    const Case cases[] = {
        {"word freq tag", "中国 3 n\n", "中国", 3, "n"},
        {"word only", "中国", "中国", 0, ""},
        {"CR LF", "中国 5 ns\r\n", "中国", 5, "ns"},
        {"tabs and ideographic space", "中国\t\t7\u3000", "中国", 7, ""},
        {"leading white space and NBSP", " \u00a0中国\u20288", "中国", 8, ""},
        {"plus sign", "中国 +12", "中国", 12, ""},
        {"leading zeros", "中国 012", "中国", 12, ""},
        {"largest frequency", "中国 18446744073709551615", "中国", 18446744073709551615ull, ""},
        {"extra fields ignored", "中国 1 n extra more", "中国", 1, "n"},
        {"byte-order mark at the start skipped", "\xEF\xBB\xBF中国 1", "中国", 1, ""},
        {"only the first byte-order mark skipped", "\xEF\xBB\xBF\xEF\xBB\xBF中国 1", "\xEF\xBB\xBF中国", 1, ""},
        {"CR alone is inside a line", "中国\r9 x", "中国", 9, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Morvik m = dict_from(c.text);
        ASSERT_EQ(m.record_count(), 1u);
        EXPECT_EQ(m.record(0).word, c.word);
        EXPECT_EQ(m.record(0).freq, c.freq);
        EXPECT_EQ(m.record(0).tag, c.tag);
        EXPECT_EQ(m.total(), c.freq);
    }
}

TEST(DictLoading, BlankLinesEmptyTextAndCounts) {
    const Morvik empty = dict_from("");
    EXPECT_EQ(empty.record_count(), 0u);
    EXPECT_EQ(empty.total(), 0u);

    const Morvik m = dict_from("\n \t\n中华人民共和国 2\n\nab 3\n");
    EXPECT_EQ(m.record_count(), 2u);
    EXPECT_EQ(m.total(), 5u);
    EXPECT_EQ(m.longest_word_len(), 7u);  // characters, not bytes
}

TEST(DictLoading, LastLineSetsFrequencyFirstSetsTag) {
    const Morvik m = dict_from("词 5 x\n词 9 y\n");
    ASSERT_EQ(m.record_count(), 1u);
    EXPECT_EQ(record_of(m, "词").freq, 9u);
    EXPECT_EQ(record_of(m, "词").tag, "x");
    EXPECT_EQ(m.total(), 9u);

    const Morvik zero_then_freq = dict_from("词\n词 4\n");
    EXPECT_EQ(record_of(zero_then_freq, "词").freq, 4u);
}

TEST(DictLoading, CaseAndFrequencyZeroWords) {
    const Morvik m = dict_from("Apple 1\napple 2\n零\n");
    EXPECT_EQ(m.record_count(), 3u);
    EXPECT_TRUE(m.lookup("零"));
    EXPECT_EQ(record_of(m, "零").freq, 0u);
}

TEST(DictLoading, TotalWrapsModulo2To64) {
    const Morvik m = dict_from("a 18446744073709551615\nb 2\n");
    EXPECT_EQ(m.total(), 1u);
}

TEST(DictLoading, BadFrequencies) {
    struct Case {
        const char* field;
        const char* message;
    };
    const Case cases[] = {
        {"+", "cannot parse integer from empty string"},
        {"-5", "invalid digit found in string"},
        {"1.5", "invalid digit found in string"},
        {"1e3", "invalid digit found in string"},
        {"++1", "invalid digit found in string"},
        {"１２", "invalid digit found in string"},
        {"12a", "invalid digit found in string"},
        {"18446744073709551616", "number too large to fit in target type"},
        {"99999999999999999999x", "number too large to fit in target type"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        Morvik m = Morvik::empty();
        const auto err = load(m, std::string("词 ") + c.field + "\n");
        ASSERT_TRUE(err);
        EXPECT_EQ(err->kind(), Error::Kind::InvalidDictEntry);
        EXPECT_EQ(err->display(), std::string("invalid dictionary entry: ") + c.message);
        EXPECT_EQ(err->debug(), std::string("InvalidDictEntry(\"") + c.message + "\")");
        EXPECT_EQ(m.record_count(), 0u);
    }
}

TEST(DictLoading, FailureKeepsEarlierLinesAndZeroesTotal) {
    Morvik m = dict_from("旧 100\n");
    const auto err = load(m, "一 1\n二二 2\n三 x\n四 4\n");
    ASSERT_TRUE(err);
    EXPECT_TRUE(m.lookup("旧"));
    EXPECT_TRUE(m.lookup("一"));
    EXPECT_TRUE(m.lookup("二二"));
    EXPECT_FALSE(m.lookup("三"));
    EXPECT_FALSE(m.lookup("四"));
    EXPECT_EQ(m.total(), 0u);
    EXPECT_EQ(m.longest_word_len(), 2u);
    // A later successful load sums every record again.
    EXPECT_FALSE(load(m, "五 5\n"));
    EXPECT_EQ(m.total(), 108u);
    EXPECT_EQ(m.longest_word_len(), 1u);  // only the lines of the latest load
}

TEST(DictLoading, InvalidUtf8IsAnIoError) {
    Morvik m = Morvik::empty();
    const auto err = load(m, "好 1\n\xE4\xB8 2\n");
    ASSERT_TRUE(err);
    EXPECT_EQ(err->kind(), Error::Kind::Io);
    EXPECT_EQ(err->display(), "stream did not contain valid UTF-8");
    EXPECT_EQ(err->debug(),
              "Io(Custom { kind: InvalidData, error: \"stream did not contain valid UTF-8\" })");
    EXPECT_TRUE(m.lookup("好"));
}

TEST(DictLoading, SecondLoadAddsAndUpdates) {
    Morvik m = dict_from("甲 1 n\n乙 2\n");
    EXPECT_FALSE(load(m, "乙 5 v\n丙 7\n"));
    EXPECT_EQ(m.record_count(), 3u);
    EXPECT_EQ(record_of(m, "乙").freq, 5u);
    EXPECT_EQ(record_of(m, "乙").tag, "");
    EXPECT_EQ(m.total(), 13u);
    EXPECT_EQ(m.record(0).word, "甲");  // insertion order is kept
    EXPECT_EQ(m.record(2).word, "丙");
}

TEST(DictLoading, StagingReportsWhatLoadingWould) {
    std::string staged;
    StringLineSource good("a 1\r\n\nb\n");
    EXPECT_FALSE(morvik::stage_dict(good, staged));
    EXPECT_EQ(staged, "a 1\r\nb\n");  // the entries' lines
    StringLineSource bad("a 1\nb -1\n");
    const auto err = morvik::stage_dict(bad, staged);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->debug(), "InvalidDictEntry(\"invalid digit found in string\")");
}

// A byte-order mark counts only at the very start of a text: elsewhere it
// is a character of a word (it is not white space).
TEST(DictLoading, ByteOrderMarkOnlyAtTheStart) {
    const Morvik m = dict_from("\xEF\xBB\xBF\n\xEF\xBB\xBF杭研 5 nz\n");
    ASSERT_EQ(m.record_count(), 1u);
    EXPECT_EQ(m.record(0).word, "\xEF\xBB\xBF杭研");
    EXPECT_EQ(m.longest_word_len(), 3u);

    std::string staged;
    StringLineSource with_mark("\xEF\xBB\xBF杭研 5 nz\n");
    EXPECT_FALSE(morvik::stage_dict(with_mark, staged));
    const Morvik restaged = dict_from(staged);
    EXPECT_TRUE(restaged.lookup("杭研"));
}

// The staged copy of a text is loaded in its place: it must read as the
// text itself, however many byte-order marks the text starts with.
TEST(DictLoading, StagedTextReadsAsItsSource) {
    const std::string mark = "\xEF\xBB\xBF";
    const std::string texts[] = {
        "杭研 5 nz\n",
        mark + "杭研 5 nz\n",
        mark + mark + "杭研 5 nz\n",
        mark + mark + mark + "杭研 5 nz\n甲 1\n",
        mark + "\n" + mark + "杭研 5 nz\n",
        mark + mark + "\n杭研 5 nz\n",
        mark,
        mark + mark,
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        std::string staged;
        StringLineSource source(text);
        ASSERT_FALSE(morvik::stage_dict(source, staged));
        const Morvik direct = dict_from(text);
        const Morvik restaged = dict_from(staged);
        ASSERT_EQ(restaged.record_count(), direct.record_count());
        for (std::size_t i = 0; i < direct.record_count(); ++i) {
            EXPECT_EQ(restaged.record(i).word, direct.record(i).word);
            EXPECT_EQ(restaged.record(i).freq, direct.record(i).freq);
            EXPECT_EQ(restaged.record(i).tag, direct.record(i).tag);
        }
    }
}

TEST(DictLoading, LinesUpToTheLimitLoadLongerOnesFail) {
    const std::size_t limit = morvik::kMaxDictLineBytes;
    struct Case {
        const char* name;
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        {"at the limit, line feed not counted", std::string(limit, 'w') + "\n", true},
        {"at the limit, last line", "a 1\n" + std::string(limit - 2, 'w') + " 1", true},
        {"one byte over", std::string(limit + 1, 'w') + "\n", false},
        {"one byte over, last line", "a 1\n" + std::string(limit + 1, 'w'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Morvik m = Morvik::empty();
        const auto err = load(m, c.text);
        EXPECT_EQ(!err, c.loads);
        if (err) {
            EXPECT_EQ(err->debug(),
                      "Io(Custom { kind: InvalidData, error: \"a line is longer than the limit of 4194304 bytes "
                      "(4 MiB)\" })");
        }
    }
}

// Lines of one text that repeat a word make one record: the first line's
// place and tag, the last line's frequency; in any order of the words.
TEST(DictLoading, RepeatedWordsMergeInAnyOrder) {
    const Morvik m = dict_from("乙 1 b\n甲 2 a\n乙 3 x\n丙 4 c\n甲 5 y\n乙 6 z\n");
    ASSERT_EQ(m.record_count(), 3u);
    const std::vector<std::tuple<std::string, std::uint64_t, std::string>> expected = {
        {"乙", 6, "b"}, {"甲", 5, "a"}, {"丙", 4, "c"}};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const morvik::Record r = m.record(i);
        EXPECT_EQ(std::make_tuple(std::string(r.word), r.freq, std::string(r.tag)), expected[i]);
        EXPECT_EQ(m.lookup(r.word), i);
    }
    EXPECT_EQ(m.total(), 15u);
}

// The same rules in a text long enough to be sorted by radix: repeats
// dropped from all over the records move the others up, and every word
// must still find its own record.
TEST(DictLoading, RepeatsMergeInALongUnorderedText) {
    std::mt19937 random(11);
    std::vector<std::string> lines;
    std::vector<std::string> first_order;  // words by their first line
    std::map<std::string, std::pair<std::uint64_t, std::string>> expected;  // last freq, first tag
    std::uint64_t total = 0;
    for (int i = 0; i < 3000; ++i) {
        // A thousand words, most of them repeated, some alike in their
        // first 8 bytes.
        const unsigned n = random() % 1000;
        std::string word = n % 3 == 0 ? "中华人民共和国" : n % 3 == 1 ? "词" : "ab";
        word += std::to_string(n);
        const std::uint64_t freq = random() % 100 + 1;
        const std::string tag = std::to_string(i) + "t";
        lines.push_back(word + " " + std::to_string(freq) + " " + tag + "\n");
        const auto [at, fresh] = expected.try_emplace(word, freq, tag);
        if (fresh) {
            first_order.push_back(word);
        } else {
            total -= at->second.first;
            at->second.first = freq;
        }
        total += freq;
    }
    std::string text;
    for (const std::string& line : lines) text += line;
    const Morvik m = dict_from(text);
    ASSERT_EQ(m.record_count(), first_order.size());
    for (std::size_t i = 0; i < first_order.size(); ++i) {
        const morvik::Record r = m.record(i);
        ASSERT_EQ(std::string(r.word), first_order[i]);
        EXPECT_EQ(r.freq, expected[first_order[i]].first) << r.word;
        EXPECT_EQ(std::string(r.tag), expected[first_order[i]].second) << r.word;
        EXPECT_EQ(m.lookup(r.word), i) << r.word;
    }
    EXPECT_EQ(m.total(), total);
}

// A small dictionary loaded onto a large one joins the trie in place; the
// words of both are found either way.
TEST(DictLoading, SmallLoadOntoALargeDictionary) {
    std::string big;
    for (int i = 0; i < 200; ++i) big += "词" + std::to_string(i) + " 1\n";
    Morvik m = dict_from(big);
    EXPECT_FALSE(load(m, "新词 5\n词7 9\n"));
    EXPECT_EQ(m.record_count(), 201u);
    EXPECT_EQ(record_of(m, "新词").freq, 5u);
    EXPECT_EQ(record_of(m, "词7").freq, 9u);
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(m.lookup("词" + std::to_string(i)));
    EXPECT_EQ(m.total(), 199u + 5u + 9u);
}

// Lines of ASCII and CJK take a quicker path than other lines; both must
// give the entry that the general parser gives, for every separator and for
// characters on both sides of the quick path's range.
TEST(DictLoading, EveryLineParsesLikeTheGeneralParser) {
    const std::vector<std::string> separators = {
        " ", "\t", "\v", "\f", "\r", "\u0085", "\u00a0", "\u1680", "\u2000", "\u200a", "\u2028",
        "\u2029", "\u202f", "\u205f", "\u3000", "  \u3000\t"};
    const std::vector<std::string> words = {
        "中国", "a", "\u1681x", "\u2001", "\u200b词", "\u3001", "\u0800", "\ud7ff", "\ue000",
        "\U00010000", "\u00e9", "\uffff", "\u0084"};
    std::vector<std::string> lines;
    for (const std::string& sep : separators) {
        for (const std::string& word : words) {
            lines.push_back(sep + word + sep + "12" + sep + word + sep + "x\n");
            lines.push_back(word + sep + "+7" + sep);
            lines.push_back(word + word + sep + "1" + word);
            lines.push_back(sep);
        }
    }
    for (const std::string& line : lines) {
        SCOPED_TRACE(line);
        morvik::DictEntry expected{};
        std::string expected_error;
        const morvik::LineParse parse = morvik::parse_dict_line(line, expected, expected_error);

        const std::string text = "\n" + line;  // not the first line: no byte-order mark rule
        StringLineSource source(text);
        morvik::DictReader reader(source);
        morvik::DictEntry got{};
        const morvik::DictReader::Next next = reader.next(got);
        switch (parse) {
            case morvik::LineParse::Blank: EXPECT_EQ(next, morvik::DictReader::Next::End); break;
            case morvik::LineParse::BadFrequency:
                ASSERT_EQ(next, morvik::DictReader::Next::Failed);
                EXPECT_EQ(reader.error().display(), "invalid dictionary entry: " + expected_error);
                break;
            case morvik::LineParse::Entry:
                ASSERT_EQ(next, morvik::DictReader::Next::Entry);
                EXPECT_EQ(got.word, expected.word);
                EXPECT_EQ(got.freq, expected.freq);
                EXPECT_EQ(got.tag, expected.tag);
                break;
        }
    }
}

// The segmenter keeps ln(total) beside total; every change of the total must
// renew it, with the bits of computing it afresh.
TEST(DictLoading, LogTotalFollowsEveryChangeOfTheTotal) {
    Morvik m = Morvik::empty();
    auto expect_fresh = [&](const char* after) {
        SCOPED_TRACE(after);
        const double fresh = morvik::math::ln(static_cast<double>(m.total()));
        const double kept = m.log_total();
        EXPECT_EQ(std::memcmp(&fresh, &kept, sizeof fresh), 0) << kept << " vs " << fresh;
    };
    expect_fresh("empty");
    ASSERT_FALSE(load(m, "甲 7\n乙 11\n"));
    expect_fresh("a load");
    m.add_word("丙", 5, std::nullopt);
    expect_fresh("a new word");
    m.add_word("甲", 1000, std::nullopt);
    expect_fresh("an update");
    m.add_word("丁", std::nullopt, std::nullopt);
    expect_fresh("a suggested frequency");
    ASSERT_TRUE(load(m, "戊 3\n己 x\n"));
    EXPECT_EQ(m.total(), 0u);
    expect_fresh("a failed load");
    ASSERT_FALSE(load(m, "甲 2\n"));
    expect_fresh("a load onto words");
}

namespace {

// Hands out a text's lines in runs of `per_run` lines, as a file source
// does at the ends of its buffer.
class RunsOfLines final : public morvik::LineSource {
public:
    RunsOfLines(std::string_view text, std::size_t per_run) : text_(text), per_run_(per_run) {}
    Read next_line(std::string_view& line, morvik::IoError& error) override {
        StringLineSource one(text_.substr(pos_));
        const Read r = one.next_line(line, error);
        if (r == Read::Line) pos_ += line.size();
        return r;
    }
    Read next_lines(std::string_view& lines, morvik::IoError&) override {
        if (pos_ >= text_.size()) return Read::End;
        std::size_t end = pos_;
        for (std::size_t k = 0; k < per_run_ && end < text_.size(); ++k) {
            const std::size_t lf = text_.find('\n', end);
            end = lf == std::string_view::npos ? text_.size() : lf + 1;
        }
        lines = text_.substr(pos_, end - pos_);
        pos_ = end;
        return Read::Line;
    }

private:
    std::string_view text_;
    std::size_t per_run_;
    std::size_t pos_ = 0;
};

std::vector<std::tuple<std::string, std::uint64_t, std::string>> entries_of(morvik::LineSource& source,
                                                                            std::string& failure) {
    std::vector<std::tuple<std::string, std::uint64_t, std::string>> out;
    morvik::DictReader reader(source);
    morvik::DictEntry e{};
    for (;;) {
        const auto next = reader.next(e);
        if (next == morvik::DictReader::Next::End) return out;
        if (next == morvik::DictReader::Next::Failed) {
            failure = reader.error().debug();
            return out;
        }
        out.emplace_back(std::string(e.word), e.freq, std::string(e.tag));
    }
}

}  // namespace

// The quick scan reads frequencies 8 digits at a time; every length and
// every way a field can end must give what parse_frequency gives.
TEST(DictLoading, FrequenciesOfEveryLengthParseLikeTheGeneralParser) {
    std::vector<std::string> fields;
    std::string digits;
    for (int n = 1; n <= 21; ++n) {
        digits += static_cast<char>('0' + (n * 7) % 10);
        fields.push_back(digits);
        fields.push_back("+" + digits);
        fields.push_back(std::string(static_cast<std::size_t>(n), '0') + "5");
        fields.push_back(std::string(static_cast<std::size_t>(n), '9'));
    }
    for (const char* f : {"18446744073709551615", "18446744073709551616", "+", "++1", "1+", "-1", "1.5", "0x1", "١"}) {
        fields.push_back(f);
    }
    const std::vector<std::string> endings = {"\n", " n\n", "\tn\n", "\r\n", "\u3000n\n", "x n\n", "", "é\n"};
    for (const std::string& field : fields) {
        for (const std::string& ending : endings) {
            const std::string line = "词 " + field + ending;
            SCOPED_TRACE(line);
            std::uint64_t expected = 0;
            std::string expected_error;
            morvik::DictEntry general{};
            const bool parses = morvik::parse_dict_line(line, general, expected_error) == morvik::LineParse::Entry;
            expected = general.freq;

            StringLineSource source(line);
            std::string failure;
            const auto got = entries_of(source, failure);
            if (parses) {
                ASSERT_EQ(got.size(), 1u);
                EXPECT_EQ(std::get<1>(got[0]), expected);
                EXPECT_EQ(std::get<2>(got[0]), std::string(general.tag));
            } else {
                EXPECT_TRUE(got.empty());
                EXPECT_EQ(failure, "InvalidDictEntry(\"" + expected_error + "\")");
            }
        }
    }
}

// However a source cuts a text into runs of lines, the entries and the
// failure are the same; the last line may lack its line feed, and a
// byte-order mark counts only at the start.
TEST(DictLoading, RunsOfAnySizeGiveTheSameEntries) {
    const std::vector<std::string> texts = {
        "\xEF\xBB\xBF甲 1 a\n乙 2\n\n丙\r\n  丁 4 d extra\n戊 5 e",
        "a 1\nb 2\n",
        "\xEF\xBB\xBF",
        "x\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\ny 3",
        "中 1\n\xC3\xA9 2 \xE3\x80\x80t\n\xF0\x9F\x98\x80 3\n中 -1\nlater 1\n",
        "中 1\n国 2\n\xFF 3\n",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        StringLineSource whole(text);
        std::string expected_failure;
        const auto expected = entries_of(whole, expected_failure);
        for (const std::size_t per_run : {1, 2, 3, 7, 100}) {
            SCOPED_TRACE(per_run);
            RunsOfLines runs(text, per_run);
            std::string failure;
            EXPECT_EQ(entries_of(runs, failure), expected);
            EXPECT_EQ(failure, expected_failure);
        }
    }
}

// The order check compares words 8 bytes at a time: words alike in their
// first 8 or 16 bytes, or differing in a zero byte or in length only, must
// still be told apart, and a repeat among them merged.
TEST(DictLoading, RepeatsAreFoundAmongWordsAlikeInTheirFirstBytes) {
    using namespace std::string_literals;
    struct Case {
        std::string text;
        std::vector<std::pair<std::string, std::uint64_t>> records;
    };
    const Case cases[] = {
        {"abcdefghX 1\nabcdefgh 2\nabcdefghX 3\n", {{"abcdefghX", 3}, {"abcdefgh", 2}}},
        {"a 1\na\0 2\na 3\n"s, {{"a", 3}, {"a\0"s, 2}}},
        {"abcdefghijklmnopA 1\nabcdefghijklmnopB 2\nabcdefghijklmnopA 4\n",
         {{"abcdefghijklmnopA", 4}, {"abcdefghijklmnopB", 2}}},
        {"中华人民共和国 1\n中华人民 2\n中华人民共和国 3\n", {{"中华人民共和国", 3}, {"中华人民", 2}}},
        {"ab 1\nabc 2\nabd 3\n", {{"ab", 1}, {"abc", 2}, {"abd", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const Morvik m = dict_from(c.text);
        ASSERT_EQ(m.record_count(), c.records.size());
        std::uint64_t total = 0;
        for (std::size_t i = 0; i < c.records.size(); ++i) {
            EXPECT_EQ(std::string(m.record(i).word), c.records[i].first);
            EXPECT_EQ(m.record(i).freq, c.records[i].second);
            EXPECT_EQ(m.lookup(c.records[i].first), i);
            total += c.records[i].second;
        }
        EXPECT_EQ(m.total(), total);
    }
}

// A file is read in blocks: lines across a block's end, and a line longer
// than a block, load as they do from memory.
TEST(DictLoading, FileBlocksSplitNoLine) {
    std::string text;
    for (int i = 0; text.size() < 3 * morvik::FileLineSource::kBlockSize; ++i) {
        text += "词" + std::to_string(i) + " " + std::to_string(i % 977) + (i % 3 ? " n\n" : "\n");
        if (i == 5000) text += std::string(morvik::FileLineSource::kBlockSize + 100, 'w') + " 7 long\n";
    }
    text += "末 9";  // no line feed
    const std::string path = ::testing::TempDir() + "morvik_file_blocks.txt";
    {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fwrite(text.data(), 1, text.size(), f), text.size());
        std::fclose(f);
    }
    morvik::IoError io;
    auto file = morvik::FileLineSource::open(path, io);
    ASSERT_TRUE(file);
    std::string file_failure, memory_failure;
    const auto from_file = entries_of(*file, file_failure);
    StringLineSource memory(text);
    const auto from_memory = entries_of(memory, memory_failure);
    EXPECT_EQ(file_failure, "");
    EXPECT_EQ(memory_failure, "");
    ASSERT_EQ(from_file.size(), from_memory.size());
    EXPECT_TRUE(from_file == from_memory);
    EXPECT_EQ(std::get<0>(from_file.back()), "末");
    std::remove(path.c_str());
}

namespace {

using Entries = std::vector<std::tuple<std::string, std::uint64_t, std::string>>;

// What the general rules alone make of a text: each line validated, then
// split by parse_dict_line; a byte-order mark at the start skipped.
Entries general_entries(std::string_view text, std::string& failure) {
    Entries out;
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        const std::string_view line = text.substr(0, lf == std::string_view::npos ? text.size() : lf + 1);
        text.remove_prefix(line.size());
        if (!morvik::utf8::validate(line).ok) {
            failure = Error::io(morvik::IoError::invalid_utf8()).debug();
            return out;
        }
        morvik::DictEntry e{};
        std::string message;
        switch (morvik::parse_dict_line(line, e, message)) {
            case morvik::LineParse::Blank: break;
            case morvik::LineParse::BadFrequency: failure = Error::invalid_dict_entry(message).debug(); return out;
            case morvik::LineParse::Entry: out.emplace_back(std::string(e.word), e.freq, std::string(e.tag)); break;
        }
    }
    return out;
}

// The entries as loading takes them, in batches; every third batch is
// refused, as near the limit on records, and its entries come one at a
// time. A batch must hold no more entries and bytes than open was told,
// and be closed before the next one opens.
Entries loaded_entries(morvik::LineSource& source, std::string& failure,
                       morvik::byte_masks::Way way = morvik::byte_masks::best_way()) {
    Entries out;
    morvik::DictReader reader(source, way);
    struct Batch {
        std::size_t entries, bytes;
    };
    int batches = 0;
    bool opened = false;
    auto open = [&](std::size_t entries, std::size_t bytes) -> std::optional<Batch> {
        EXPECT_FALSE(opened) << "a batch opened before the last was closed";
        if (entries > 1 && batches++ % 3 == 2) return std::nullopt;
        opened = true;
        return Batch{entries, bytes};
    };
    auto close = [&](const Batch&) {
        EXPECT_TRUE(opened);
        opened = false;
    };
    auto keep = [&](const morvik::DictEntry& e, Batch& batch) {
        out.emplace_back(std::string(e.word), e.freq, std::string(e.tag));
        ASSERT_TRUE(opened);
        ASSERT_GT(batch.entries, 0u);
        ASSERT_LE(e.word.size() + e.tag.size(), batch.bytes);
        --batch.entries;
        batch.bytes -= e.word.size() + e.tag.size();
    };
    if (reader.for_each_entry(open, keep, close) == morvik::DictReader::Next::Failed) {
        failure = reader.error().debug();
    }
    EXPECT_FALSE(opened) << "the last batch was not closed";
    return out;
}

constexpr morvik::byte_masks::Way kWays[] = {morvik::byte_masks::Way::Portable, morvik::byte_masks::Way::Sse2,
                                             morvik::byte_masks::Way::Avx2};

// Valid lines of exactly `bytes` bytes in all, to move what follows to any
// place within the reader's 64-byte blocks and its 4 KiB windows.
std::string padding(std::size_t bytes) {
    std::string out;
    while (bytes > 0) {
        const std::size_t line = bytes <= 40 ? bytes : (bytes - 40 >= 2 ? 40 : 38);
        out += std::string(line - 1, 'p') + "\n";
        bytes -= line;
    }
    return out;
}

}  // namespace

// The masks take most lines, the one-pass scan some of the rest, the
// general rules the others: each line, wherever it lies within a block or
// a window, with or without a line feed, must give what the general rules
// give, the failure included.
TEST(DictLoading, EveryPathGivesWhatTheGeneralRulesGive) {
    using namespace std::string_literals;
    std::vector<std::string> lines = {
        "中国 3 n", "中国\t3\tn", "中国\v3\fn", "中国 3 n\r", "  中国   3   n  ", "中国", "中国 ", " 中国", "\t\r",
        "a\x01z 2 x", "\x1f 1", "\x7f 1 \x1c", "\0 1"s, "中国 0", "中国 00000000", "中国 12345678", "中国 123456789",
        "中国 1234567890123456789", "中国 12345678901234567890", "中国 18446744073709551616", "中国 +", "中国 +5",
        "中国 ++5", "中国 5+", "中国 -5", "中国 5x", "中国 ５", "中国 5 n extra", "中国 5 n \u3000 x",
        // Fields apart by single spaces, and each way to leave that layout.
        "词 x", "词 1x n", "a 1 b c", "a 12 b\t", "a\t12\tb", "a  12 b", "a 12  b", " a 12 b", "a 12 b ", "a b c d e",
        // White space other than ASCII, and characters next to it.
        "中国\u00855", "中国\u00a05 n", "中国\u16805", "中国\u20005", "中国\u30005\u3000n", "\u3001 1", "\u1681 1",
        // Two- and four-byte characters, and the three-byte ones outside
        // the quick range.
        "é 1", "词 1 é", "\U0001F600 1", "\u0800 1", "\u3fff 1", "\ud7ff 1", "\ue000 1", "\uffff 1 \uffff",
        // Ill-formed UTF-8: cut short, stray or missing continuations,
        // surrogates, overlong forms, beyond U+10FFFF.
        "\xE4\xB8 1", "\xE4\x41\x80 1", "\x80 1", "中\xB8 1", "中 1 \xE4\xB8", "中 1\xE4", "中\xE4", "\xED\xA0\x80 1",
        "\xE0\x80\x80 1", "\xC0\x80 1", "\xC1\xBF 1", "\xF4\x90\x80\x80 1", "\xFF 1", "\xE4\xB8\xAD\x80 1",
        "\xEF\xBB\xBF词 1",
        // Long words, tags and lines around the masks' reach.
        std::string(20, 'a') + " 1 " + std::string(20, 't'), "词" + std::string(56, 'w') + " 1",
        "词" + std::string(57, 'w') + " 1", "词" + std::string(60, 'w') + " 1", "词 1 " + std::string(70, 't'),
    };
    for (std::size_t length : {7, 8, 15, 16, 17, 31, 32, 33, 62, 63, 64, 65}) {
        lines.push_back(std::string(length - 2, 'w') + " 9");
        if (length >= 12) lines.push_back("中国" + std::string(length - 10, 'w') + " 9 n");
    }
    for (const std::string& line : lines) {
        for (const std::size_t before : {0, 1, 2, 7, 8, 15, 16, 31, 32, 60, 63, 64, 4000, 4031, 4032, 4060, 4095}) {
            for (const bool line_feed : {true, false}) {
                const std::string text = padding(before) + line + (line_feed ? "\n尾 1 t\n" : "");
                SCOPED_TRACE(::testing::PrintToString(line) + " after " + std::to_string(before) +
                             (line_feed ? " bytes" : " bytes, last"));
                std::string expected_failure;
                const Entries expected = general_entries(text, expected_failure);
                StringLineSource one_by_one(text);
                std::string failure;
                EXPECT_EQ(entries_of(one_by_one, failure), expected);
                EXPECT_EQ(failure, expected_failure);
                for (const morvik::byte_masks::Way way : kWays) {
                    if (!morvik::byte_masks::available(way)) continue;
                    SCOPED_TRACE(static_cast<int>(way));
                    StringLineSource in_runs(text);
                    failure.clear();
                    EXPECT_EQ(loaded_entries(in_runs, failure, way), expected);
                    EXPECT_EQ(failure, expected_failure);
                }
            }
        }
    }
}

// A byte-order mark before a common line: the line is taken without it,
// and the mark still counts towards the line limit.
TEST(DictLoading, ByteOrderMarkBeforeACommonLine) {
    const std::size_t limit = morvik::kMaxDictLineBytes;
    struct Case {
        std::string text;
        bool loads;
    };
    const Case cases[] = {
        {"\xEF\xBB\xBF中国 3 n\n国 1\n", true},
        {"\xEF\xBB\xBF" + std::string(limit - 3, 'w') + "\n国 1\n", true},
        {"\xEF\xBB\xBF" + std::string(limit - 2, 'w') + "\n国 1\n", false},
    };
    for (const Case& c : cases) {
        StringLineSource source(c.text);
        std::string failure;
        const Entries got = loaded_entries(source, failure);
        EXPECT_EQ(failure.empty(), c.loads) << failure;
        if (c.loads) {
            ASSERT_EQ(got.size(), 2u);
            EXPECT_EQ(std::get<0>(got[1]), "国");
        }
    }
    const Morvik m = dict_from("\xEF\xBB\xBF中国 3 n\n");
    EXPECT_EQ(m.record(0).word, "中国");
}

// The byte masks are made 16 or 32 bytes at a time where the processor
// allows, and a byte at a time elsewhere: every way must mark the same
// bytes, for every byte value at every place of a block, and the portable
// table must mark each class right.
TEST(DictLoading, ByteMasksAreTheSameEveryWay) {
    namespace masks = morvik::byte_masks;
    auto masks_of = [](masks::Way way, const unsigned char* text) {
        std::uint64_t line_feeds[2], spaces[2], refused[2];
        masks::make(way, text, 2, line_feeds, spaces, refused);
        return std::vector<std::uint64_t>{line_feeds[0], line_feeds[1], spaces[0], spaces[1], refused[0], refused[1]};
    };
    unsigned char text[128 + 64];
    for (unsigned value = 0; value < 256; ++value) {
        for (std::size_t at = 0; at < 128; ++at) {
            for (std::size_t k = 0; k < sizeof text; ++k) text[k] = static_cast<unsigned char>("中 1\n"[k % 6]);
            text[at] = static_cast<unsigned char>(value);
            const auto expected = masks_of(masks::Way::Portable, text);
            for (const masks::Way way : kWays) {
                if (masks::available(way)) {
                    ASSERT_EQ(masks_of(way, text), expected) << value << " at " << at;
                }
            }
        }
    }
    unsigned char block[64];
    for (std::size_t k = 0; k < 64; ++k) block[k] = static_cast<unsigned char>(k * 4 + 1);
    for (int shift = 0; shift < 4; ++shift) {
        const masks::Raw r = masks::classify_portable(block);
        for (std::size_t k = 0; k < 64; ++k) {
            const unsigned b = block[k];
            SCOPED_TRACE(b);
            EXPECT_EQ((r.line_feeds >> k) & 1, b == 0x0A ? 1u : 0u);
            EXPECT_EQ((r.spaces >> k) & 1, (b >= 0x09 && b <= 0x0D) || b == 0x20 ? 1u : 0u);
            EXPECT_EQ((r.high >> k) & 1, b >= 0x80 ? 1u : 0u);
            EXPECT_EQ((r.continuations >> k) & 1, b >= 0x80 && b <= 0xBF ? 1u : 0u);
            EXPECT_EQ((r.quick_leads >> k) & 1, b >= 0xE4 && b <= 0xEF && b != 0xED ? 1u : 0u);
        }
        for (unsigned char& b : block) ++b;  // every byte value in four rounds
    }
}

// A lead byte at a block's end reaches into the next block: its
// continuations there are expected, and missing ones refused.
TEST(DictLoading, ByteMasksCarryLeadsAcrossBlocks) {
    namespace masks = morvik::byte_masks;
    for (const std::size_t lead_at : {61, 62, 63}) {
        for (const bool complete : {true, false}) {
            unsigned char text[128];
            std::memset(text, 'a', sizeof text);
            text[lead_at] = 0xE4;
            text[lead_at + 1] = 0xB8;
            text[lead_at + 2] = complete ? 0xAD : 'a';
            std::uint64_t carry = 0;
            const masks::Masks first = masks::finish(masks::classify_portable(text), carry);
            const masks::Masks second = masks::finish(masks::classify_portable(text + 64), carry);
            SCOPED_TRACE(std::to_string(lead_at) + (complete ? " complete" : " cut short"));
            EXPECT_EQ((first.refused | second.refused) == 0, complete);
        }
    }
}
