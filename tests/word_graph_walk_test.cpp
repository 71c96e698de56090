// The word graph's trie walks, which look characters up a window at a
// time, against one prefix search per position.
#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <span>
#include <set>
#include <string>
#include <vector>

#include "engine/dictionary/compiled_file.hpp"
#include "engine/cut/block_words.hpp"
#include "engine/cut/cut_scratch.hpp"
#include "engine/dictionary/line_source.hpp"
#include "engine/sparse_dag.hpp"
#include "engine/text/patterns.hpp"
#include "engine/text/split_matches.hpp"
#include "engine/text/utf8.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::StaticSparseDAG;

// The walks go a group of characters at a time, a limited number of
// characters together, then one by one. Every case checks that each
// position's edges are the trie's prefix matches there, with their
// records: words longer than the rounds taken together and than the
// window's look-ahead, characters of every UTF-8 length, many children
// below one node (past 16 the trie takes two cells per step), blocks
// shorter than a group or ending inside one, and blocks of several windows.
struct WalkCase {
    const char* name;
    std::size_t alphabet;      // characters in use: the first few of `chars`, then Han
    std::size_t short_words;   // words of 1 to 9 characters
    std::size_t long_words;    // words of 30 to 79 characters
    std::size_t block_bytes;   // the block is at least this long
    std::size_t min_positions; // and has at least this many characters
};

void PrintTo(const WalkCase& c, std::ostream* out) { *out << c.name; }

class WordGraphWalk : public ::testing::TestWithParam<WalkCase> {};

// A dictionary of the case's words and a block made mostly of them.
struct WalkFixture {
    Morvik m;
    std::vector<std::string> words;
    std::string block;
};

WalkFixture fixture_for(const WalkCase& c) {
    std::vector<std::string> chars = {"a", "\xc3\xa9", "\xe4\xb8\xad", "\xe5\x9b\xbd",
                                      "\xf0\x9f\x98\x80"};
    for (char32_t cp = 0x4E01; chars.size() < c.alphabet; ++cp) {
        chars.push_back({static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                         static_cast<char>(0x80 | (cp & 0x3F))});
    }
    chars.resize(c.alphabet);
    std::mt19937 rng(42);
    auto word = [&](std::size_t len) {
        std::string w;
        for (std::size_t k = 0; k < len; ++k) w += chars[rng() % chars.size()];
        return w;
    };
    std::set<std::string> words;
    while (words.size() < c.short_words) words.insert(word(1 + rng() % 9));
    for (std::size_t k = 0; k < c.long_words; ++k) words.insert(word(30 + rng() % 50));
    std::string dictionary;
    // Frequencies of several sizes, so that routes differ from the longest match.
    for (const std::string& w : words) dictionary += w + " " + std::to_string(1 + rng() % 1000) + "\n";
    WalkFixture f{morvik::testing::dict_from(dictionary), {words.begin(), words.end()}, {}};
    while (f.block.size() < c.block_bytes) f.block += rng() % 4 ? f.words[rng() % f.words.size()] : word(1);
    return f;
}

TEST_P(WordGraphWalk, EdgesAtEveryPositionAreThePrefixMatches) {
    const WalkCase& c = GetParam();
    const WalkFixture f = fixture_for(c);
    const Morvik& m = f.m;
    const std::string& block = f.block;

    StaticSparseDAG g = StaticSparseDAG::with_size_hint(block.size());
    m.dag(block, g);
    std::size_t positions = 0;
    // The graph's runs come one per character, in order, each closed by a
    // slot of length 0.
    const StaticSparseDAG::Slot* s = g.slots();
    for (std::size_t i = 0; i < block.size(); i += morvik::utf8::char_len(static_cast<unsigned char>(block[i]))) {
        std::vector<std::pair<std::size_t, std::int32_t>> expected, got;
        morvik::testing::MorvikAccess::trie(m).prefix_matches(std::string_view(block).substr(i), [&](std::int32_t v, std::size_t len) {
            expected.emplace_back(i + len, v);
        });
        for (; s->len != 0; ++s) got.emplace_back(i + s->len, s->record);
        ++s;
        ASSERT_EQ(got, expected) << "at byte " << i;
        ++positions;
    }
    EXPECT_EQ(s, g.slots() + g.slot_count());
    EXPECT_GE(positions, c.min_positions);
}

// The full cut, which lists the words as the walks find them, against the
// words of each block's graph and the pieces of the text between blocks.
void expect_full_cut_is_the_graphs(const Morvik& m, std::string_view text) {
    std::vector<std::string_view> expected;
    morvik::SplitMatches blocks(morvik::RE_HAN_CUT_ALL(), text);
    morvik::SplitState item;
    while (blocks.next(item)) {
        if (item.kind == morvik::SplitState::Unmatched) {
            morvik::SplitMatches pieces(morvik::RE_SKIP_CUT_ALL(), item.text);
            morvik::SplitState piece;
            while (pieces.next(piece)) {
                if (!piece.text.empty()) expected.push_back(piece.text);
            }
            continue;
        }
        StaticSparseDAG g = StaticSparseDAG::with_size_hint(item.text.size());
        m.dag(item.text, g);
        const StaticSparseDAG::Slot* s = g.slots();
        for (std::size_t i = 0; i < item.text.size(); ++s) {
            if (s->len != 0) {
                expected.push_back(item.text.substr(i, s->len));
            } else {
                i += morvik::utf8::char_len(static_cast<unsigned char>(item.text[i]));
            }
        }
    }
    ASSERT_EQ(m.cut_all(text), expected);
}

TEST_P(WordGraphWalk, FullCutListsTheGraphsWords) {
    const WalkFixture f = fixture_for(GetParam());
    expect_full_cut_is_the_graphs(f.m, f.block);
}

// The route's first-word lengths as the cut takes them (no stored graph),
// against the route over the stored graph, on blocks of every length up to
// a few groups and on the whole block.
std::vector<std::uint32_t> graph_route_lengths(const Morvik& m, std::string_view block) {
    const morvik::Route route = morvik::testing::route_of(m, block);
    std::vector<std::uint32_t> lengths;
    for (std::size_t i = 0; i < block.size(); i += morvik::utf8::char_len(static_cast<unsigned char>(block[i]))) {
        lengths.push_back(static_cast<std::uint32_t>(route[i].end - i));
    }
    return lengths;
}

std::vector<std::uint32_t> direct_route_lengths(const Morvik& m, std::string_view block) {
    morvik::CutScratch scratch;
    m.route_lengths(block, scratch);
    const auto& lengths = scratch.word_lengths;
    return std::vector<std::uint32_t>(lengths.data(), lengths.data() + lengths.size());
}

void expect_same_routes(const Morvik& m, std::string_view block) {
    std::size_t end = 0;
    for (std::size_t chars = 1; chars <= 3 * 16 + 1 && end < block.size(); ++chars) {
        end += morvik::utf8::char_len(static_cast<unsigned char>(block[end]));
        ASSERT_EQ(direct_route_lengths(m, block.substr(0, end)), graph_route_lengths(m, block.substr(0, end)))
            << chars << " characters";
    }
    ASSERT_EQ(direct_route_lengths(m, block), graph_route_lengths(m, block));
}

TEST_P(WordGraphWalk, RouteWithoutAStoredGraphIsTheGraphsRoute) {
    const WalkFixture f = fixture_for(GetParam());
    expect_same_routes(f.m, f.block);
}

// The records the route keeps for the tagger, against the stored graph: the
// record of each character's route word, -1 where no word starts.
void expect_kept_records_are_the_graphs(const Morvik& m, std::string_view block) {
    morvik::CutScratch scratch;
    const morvik::BlockWords kept = m.route_keeping_records(block, scratch);
    ASSERT_EQ(std::vector<std::uint32_t>(kept.lengths, kept.lengths + kept.chars), direct_route_lengths(m, block));
    StaticSparseDAG g = StaticSparseDAG::with_size_hint(block.size());
    m.dag(block, g);
    const StaticSparseDAG::Slot* s = g.slots();
    std::size_t k = 0;
    for (std::size_t i = 0; i < block.size(); i = kept.char_ends[k++]) {
        std::int32_t record = -1;
        for (; s->len != 0; ++s) {
            if (s->len == kept.lengths[k]) record = s->record;
        }
        ++s;
        ASSERT_EQ(kept.records[k], record) << "at byte " << i;
    }
    EXPECT_EQ(k, kept.chars);
}

TEST_P(WordGraphWalk, RouteKeepsTheGraphsRecords) {
    const WalkFixture f = fixture_for(GetParam());
    expect_kept_records_are_the_graphs(f.m, f.block);
}

// Words added over a compiled file come from a second trie, merged in by
// their ends; a total of 0 (after a failed load) makes the scores
// infinite, and NaN for words of frequency 0, where the order in which the
// candidates are compared decides.
TEST_P(WordGraphWalk, RouteWithoutAStoredGraphWithAddedWordsAndNonFiniteScores) {
    const WalkFixture f = fixture_for(GetParam());
    const std::string bytes = f.m.compile("t");
    auto result = Morvik::from_compiled(
        morvik::CompiledFile::copy_of(std::as_bytes(std::span(bytes.data(), bytes.size()))));
    ASSERT_TRUE(std::holds_alternative<Morvik>(result));
    Morvik m = std::move(std::get<Morvik>(result));
    std::mt19937 rng(7);
    for (int k = 0; k < 200; ++k) {
        // A piece of the block that starts and ends on characters.
        std::size_t from = rng() % f.block.size(), to;
        while (morvik::utf8::is_continuation(static_cast<unsigned char>(f.block[from]))) --from;
        to = from;
        for (std::size_t chars = 1 + rng() % 12; chars > 0 && to < f.block.size(); --chars) {
            to += morvik::utf8::char_len(static_cast<unsigned char>(f.block[to]));
        }
        m.add_word(std::string_view(f.block).substr(from, to - from), rng() % 5000, std::nullopt);
    }
    expect_same_routes(m, f.block);
    expect_kept_records_are_the_graphs(m, f.block);
    expect_full_cut_is_the_graphs(m, f.block);

    morvik::StringLineSource bad("x 1\ny z\n");
    ASSERT_TRUE(m.load_dict(bad));
    ASSERT_EQ(m.total(), 0u);
    expect_same_routes(m, f.block);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WordGraphWalk,
    ::testing::Values(WalkCase{"SeveralWindowsFewCharacters", 5, 400, 30, 20000, 3 * 544},
                      WalkCase{"SeveralWindowsWideNodes", 60, 3000, 30, 20000, 3 * 544},
                      WalkCase{"ShorterThanAGroup", 60, 3000, 0, 1, 1},
                      WalkCase{"EndsInsideAGroup", 60, 3000, 2, 90, 17},
                      WalkCase{"LongWordsOnly", 5, 0, 40, 3000, 100}),
    [](const ::testing::TestParamInfo<WalkCase>& info) { return std::string(info.param.name); });
