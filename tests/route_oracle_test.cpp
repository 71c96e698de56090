// The precise cut and the best route against a brute-force search over every
// short text of a small alphabet, and route ties derived by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "brute_force_route.hpp"
#include "engine/support/portable_math.hpp"
#include "exhaustive_texts.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::Route;
using morvik::RouteEntry;
using morvik::testing::BruteForceRoute;
using morvik::testing::dict_from;
using morvik::testing::for_each_text;
using morvik::testing::joined_chars;
using morvik::testing::route_of;
using morvik::testing::strings;

namespace {

// Characters of three and four bytes, so that byte offsets and character
// counts differ.
const std::vector<std::string> kAlphabet = {"甲", "乙", "\U00020000"};
constexpr std::size_t kLongestText = 6;
constexpr std::size_t kLongestWord = 4;
constexpr int kDictionariesPerKind = 8;

std::string dict_text(const std::map<std::string, std::uint64_t>& words) {
    std::string text;
    for (const auto& [word, freq] : words) text += word + " " + std::to_string(freq) + "\n";
    return text;
}

// A dictionary of random words over the alphabet. Each possible word of up
// to kLongestWord characters is taken with probability 1 / one_in, with a
// frequency drawn from `freqs`; never empty, and every frequency is at
// least 1, so that every score stays finite.
std::map<std::string, std::uint64_t> random_dictionary(std::mt19937& rng, unsigned one_in,
                                                       const std::vector<std::uint64_t>& freqs) {
    std::map<std::string, std::uint64_t> words;
    while (words.empty()) {
        for_each_text(kAlphabet, 1, kLongestWord, [&](const std::vector<std::string>& chars) {
            if (rng() % one_in == 0) words[joined_chars(chars)] = freqs[rng() % freqs.size()];
        });
    }
    return words;
}

// Random dictionaries of one kind of frequencies.
struct DictionaryKind {
    const char* name;
    std::vector<std::uint64_t> freqs;
    unsigned seed;
};

void PrintTo(const DictionaryKind& kind, std::ostream* out) { *out << kind.name; }

}  // namespace

class RouteOracle : public ::testing::TestWithParam<DictionaryKind> {};

TEST_P(RouteOracle, PreciseCutAndRouteMatchTheBruteForceSearch) {
    const DictionaryKind& kind = GetParam();
    std::mt19937 rng(kind.seed);
    int failures = 0;
    for (int d = 0; d < kDictionariesPerKind && failures < 5; ++d) {
        const auto words = random_dictionary(rng, 2 + d % 6, kind.freqs);
        const Morvik m = dict_from(dict_text(words));
        const BruteForceRoute oracle(words);
        ASSERT_EQ(m.total(), oracle.total());
        // Texts come shortest first, so the rest of a text is always found
        // here.
        std::unordered_map<std::string, RouteEntry> best_of;
        for_each_text(kAlphabet, 1, kLongestText, [&](const std::vector<std::string>& chars) {
            if (failures >= 5) return;
            const std::string text = joined_chars(chars);
            const auto expected = oracle.best(chars);
            best_of[text] = RouteEntry{expected.score, expected.first_end};
            ASSERT_TRUE(std::isfinite(expected.score));
            const Route route = route_of(m, text);
            bool same = strings(m.cut(text, false)) == expected.words;
            // Every entry of the route is the best route of the rest.
            std::size_t at = 0;
            for (std::size_t k = 0; k < chars.size(); at += chars[k++].size()) {
                const RouteEntry rest = best_of.at(text.substr(at));
                same = same && route[at].score == rest.score && route[at].end == at + rest.end;
            }
            if (!same) {
                ++failures;
                ADD_FAILURE() << kind.name << " dictionary:\n" << dict_text(words) << "text " << text;
            }
        });
    }
}

std::vector<std::uint64_t> spread_frequencies() {
    std::vector<std::uint64_t> freqs;
    for (std::uint64_t f = 1; f < 200000; f = f * 7 + 3) freqs.push_back(f);
    return freqs;
}

INSTANTIATE_TEST_SUITE_P(
    Dictionaries, RouteOracle,
    ::testing::Values(DictionaryKind{"spread", spread_frequencies(), 1},
                      // Products of powers of two meet exactly: ties between
                      // a word and the words it is made of.
                      DictionaryKind{"powers_of_two", {1, 2, 4, 8, 16, 32, 64}, 2},
                      // Segmentations of as many words tie exactly.
                      DictionaryKind{"equal", {5}, 3}),
    [](const ::testing::TestParamInfo<DictionaryKind>& info) { return std::string(info.param.name); });

// Hand-derived ties. With frequencies and a total that are powers of two,
// ln(4) and ln(16) come out as exactly 2 and 4 times ln(2), so the word
// scores are multiples of L = ln(2) and the tied sums below meet in doubles
// too (checked first, as the route adds them).
TEST(RouteTies, ExactTiesGoToTheLongerFirstWord) {
    struct Case {
        const char* why;
        const char* dict;
        const char* text;
        std::vector<std::vector<std::string>> tied;  // the winner first
    };
    const Case cases[] = {
        // total 16, L = ln 2: 甲乙 scores ln(1/16) = -4L; 甲 + 乙 scores
        // -2L + -2L = -4L. At 甲 the longer candidate 甲乙 wins.
        {"a word against its two halves", "甲 4\n乙 4\n甲乙 1\n丁 7\n", "甲乙",
         {{"甲乙"}, {"甲", "乙"}}},
        // total 16: all three segmentations score -6L. At 乙, 乙丙 (-4L)
        // ties with 乙 + 丙 (-4L) and wins; at 甲, 甲乙 + 丙 (-4L + -2L)
        // ties with 甲 + [乙丙] (-2L + -4L) and the longer first word wins,
        // although 乙丙 won at its own start.
        {"the first word decides", "甲 4\n乙 4\n丙 4\n甲乙 1\n乙丙 1\n丁 2\n", "甲乙丙",
         {{"甲乙", "丙"}, {"甲", "乙丙"}, {"甲", "乙", "丙"}}},
        // total 16 again: every segmentation of 甲乙甲乙 scores -8L. At the
        // second 甲 the longer word wins, and then again at the first.
        {"ties at every start", "甲 4\n乙 4\n甲乙 1\n丁 7\n", "甲乙甲乙",
         {{"甲乙", "甲乙"}, {"甲", "乙", "甲乙"}, {"甲乙", "甲", "乙"}, {"甲", "乙", "甲", "乙"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        const Morvik m = dict_from(c.dict);
        const double log_total = morvik::math::ln(static_cast<double>(m.total()));
        // The score of a segmentation, added from its last word as the route does.
        auto score = [&](const std::vector<std::string>& words) {
            double s = 0.0;
            for (auto w = words.rbegin(); w != words.rend(); ++w) {
                const auto record = m.lookup(*w);
                const double f = record ? static_cast<double>(m.records().freq(*record)) : 1.0;
                s = (morvik::math::ln(f) - log_total) + s;
            }
            return s;
        };
        for (const auto& other : c.tied) ASSERT_EQ(score(other), score(c.tied[0]));
        EXPECT_EQ(strings(m.cut(c.text, false)), c.tied[0]);
    }
}

// With `total` 0 every edge scores ln(0) - ln(0) = -inf + inf, NaN; a
// character where no word starts scores 0 - ln(0) = +inf plus the rest.
// For 甲乙丙甲 with the words 甲, 乙, 甲乙 (all of frequency 0): the last 甲
// is NaN; 丙 has no word, +inf + NaN is NaN; 乙 is NaN. At the first 甲 the
// candidates 甲 and 甲乙 are both NaN: a comparison with NaN counts as
// equal, so the later and longer 甲乙 replaces 甲.
TEST(RouteTies, TotalZeroGivesNaNScoresAndTheLaterCandidateWins) {
    const Morvik m = dict_from("甲 0\n乙 0\n甲乙 0\n");
    ASSERT_EQ(m.total(), 0u);
    const Route r = route_of(m, "甲乙丙甲");
    // The route is checked first: a route that loses its ends would keep
    // the cut from ever finishing.
    ASSERT_EQ(r[9].end, 12u);
    ASSERT_EQ(r[6].end, 9u);
    ASSERT_EQ(r[3].end, 6u);
    ASSERT_EQ(r[0].end, 6u);
    for (std::size_t at : {0, 3, 6, 9}) EXPECT_TRUE(std::isnan(r[at].score)) << at;
    EXPECT_EQ(strings(m.cut("甲乙丙甲", false)), (std::vector<std::string>{"甲乙", "丙", "甲"}));
    const Route no_word = route_of(m, "丙丙");
    EXPECT_EQ(no_word[0].score, INFINITY);  // no word anywhere: +inf + +inf
    EXPECT_EQ(no_word[0].end, 3u);
}
