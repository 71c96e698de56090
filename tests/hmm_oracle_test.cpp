// The HMM decoder against a brute-force search over every state path, on
// every short text of a small alphabet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brute_force_viterbi.hpp"
#include "engine/hmm.hpp"
#include "engine/text/utf8.hpp"
#include "exhaustive_texts.hpp"
#include "test_support.hpp"

using morvik::Morvik;
using morvik::testing::best_path;
using morvik::testing::Emission;
using morvik::testing::for_each_text;
using morvik::testing::HmmModel;
using morvik::testing::joined_chars;
using morvik::testing::kHmmModel;
using morvik::testing::kMinProb;
using morvik::testing::strings;
using morvik::testing::viterbi_path;
using morvik::testing::words_of;
namespace hmm = morvik::hmm;

namespace {

// Common characters that every emission table holds (checked below), so
// that no score is swamped by MIN_PROB and the best path is decided by the
// model's values.
const std::vector<std::string> kAlphabet = {"的", "一", "国", "中"};
constexpr std::size_t kLongestText = 6;

// The emissions of each character, read through the decoder's own lookup.
std::vector<Emission> emissions_of(const std::vector<std::string>& chars) {
    std::vector<Emission> emit;
    for (const std::string& c : chars) {
        std::size_t len = 0;
        const hmm::EmitRow& row = hmm::emit_row(morvik::utf8::decode(c, 0, len));
        emit.push_back({row.p[0], row.p[1], row.p[2], row.p[3]});
    }
    return emit;
}

std::vector<std::string> expected_words(const std::vector<std::string>& chars, const HmmModel& model) {
    return words_of(chars, best_path(emissions_of(chars), model));
}

}  // namespace

TEST(HmmOracle, AlphabetHasFiniteEmissionsInEveryState) {
    for (const std::string& c : kAlphabet) {
        const Emission emit = emissions_of({c})[0];
        for (double p : emit) {
            ASSERT_TRUE(std::isfinite(p) && p > kMinProb / 2)
                << c << " lacks an emission: pick another character";
        }
    }
}

TEST(HmmOracle, DecodingMatchesTheBruteForceSearch) {
    const Morvik no_words = Morvik::empty();
    int failures = 0;
    for_each_text(kAlphabet, 1, kLongestText, [&](const std::vector<std::string>& chars) {
        if (failures >= 5) return;
        const std::string text = joined_chars(chars);
        const auto expected = expected_words(chars, kHmmModel);
        if (words_of(chars, viterbi_path(emissions_of(chars), kHmmModel)) != expected) {
            ++failures;
            ADD_FAILURE() << "the plain Viterbi differs on " << text;
        }
        std::vector<std::string_view> words;
        hmm::cut(text, words);
        // Without dictionary words the precise cut hands the whole run to
        // the decoder.
        if (strings(words) != expected || strings(no_words.cut(text, true)) != expected) {
            ++failures;
            ADD_FAILURE() << "text " << text;
        }
    });
}

// The comparison above fails when the decoder's start or transition values
// differ from the oracle's: every swap of two distinct values changes the
// words of some text it covers, except one. B->M and M->E are taken once
// each by every word of three or more characters and by no other, so
// swapping them changes no path's score; the next test catches that one.
TEST(HmmOracle, EverySwapOfTwoModelValuesChangesSomeDecoding) {
    constexpr int kValues = 20;  // 4 start values, then 16 transition values by row
    auto value = [](HmmModel& m, int k) -> double& {
        return k < 4 ? m.start[k] : m.trans[(k - 4) / 4][(k - 4) % 4];
    };
    constexpr int kBtoM = 4 + 4 * morvik::testing::kB + morvik::testing::kM;
    constexpr int kMtoE = 4 + 4 * morvik::testing::kM + morvik::testing::kE;
    std::vector<std::vector<std::string>> texts, words;
    for_each_text(kAlphabet, 1, kLongestText, [&](const std::vector<std::string>& chars) {
        texts.push_back(chars);
        words.push_back(expected_words(chars, kHmmModel));
    });
    for (int a = 0; a < kValues; ++a) {
        for (int b = a + 1; b < kValues; ++b) {
            HmmModel swapped = kHmmModel;
            if (value(swapped, a) == value(swapped, b) || (a == kBtoM && b == kMtoE)) continue;
            std::swap(value(swapped, a), value(swapped, b));
            bool changed = false;
            for (std::size_t k = 0; k < texts.size() && !changed; ++k) {
                changed = expected_words(texts[k], swapped) != words[k];
            }
            EXPECT_TRUE(changed) << "no text tells apart a swap of model values " << a << " and " << b;
        }
    }
}

TEST(HmmOracle, DecoderHoldsTheOraclesStartAndTransitionValues) {
    for (int y = 0; y < 4; ++y) EXPECT_EQ(hmm::INITIAL_PROBS[y], kHmmModel.start[y]) << "start " << y;
    for (int a = 0; a < 4; ++a) {
        for (int b = 0; b < 4; ++b) {
            EXPECT_EQ(hmm::TRANS_PROBS[a][b], kHmmModel.trans[a][b]) << "transition " << a << " to " << b;
        }
    }
}

// Runs longer than the decoder's room on the stack, and about its bounds,
// against the plain Viterbi: characters of many kinds of emission, and
// some that no table holds, in an order of their own.
TEST(HmmOracle, LongRunsMatchThePlainViterbi) {
    const std::vector<std::string> alphabet = {"的", "一", "国", "中", "人", "民", "大", "学",
                                               "鼖", "鼗", "\u9FD0", "了", "在", "是", "我"};
    const Morvik no_words = Morvik::empty();
    std::uint32_t seed = 26;
    for (std::size_t len : {255, 256, 257, 511, 512, 513, 1500}) {
        std::vector<std::string> chars;
        for (std::size_t i = 0; i < len; ++i) {
            seed = seed * 1103515245u + 12345u;
            chars.push_back(alphabet[(seed >> 16) % alphabet.size()]);
        }
        const std::string text = joined_chars(chars);
        const auto expected = words_of(chars, viterbi_path(emissions_of(chars), kHmmModel));
        SCOPED_TRACE(len);
        std::vector<std::string_view> words;
        hmm::cut(text, words);
        EXPECT_EQ(strings(words), expected);
        EXPECT_EQ(strings(no_words.cut(text, true)), expected);
    }
}
