// A slow, plainly correct HMM decoder for tests: it tries every state path
// of a short text and keeps the one the Viterbi decoder must choose. It holds
// its own copy of the model's start and transition log-probabilities, so
// that a change to the decoder's copy shows up as a difference.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace morvik::testing {

// States by the index every table uses.
enum HmmLabel { kB = 0, kE = 1, kM = 2, kS = 3 };

inline constexpr double kMinProb = -3.14e100;

struct HmmModel {
    double start[4];
    double trans[4][4];  // [previous][current]
};

inline constexpr HmmModel kHmmModel = {
    {-0.26268660809250016, kMinProb, kMinProb, -1.4652633398537678},
    {
        {kMinProb, -0.51082562376599, -0.916290731874155, kMinProb},
        {-0.5897149736854513, kMinProb, kMinProb, -0.8085250474669937},
        {kMinProb, -0.33344856811948514, -1.2603623820268226, kMinProb},
        {-0.7211965654669841, kMinProb, kMinProb, -0.6658631448798212},
    },
};

// Emission log-probabilities of one character, indexed by state.
using Emission = std::array<double, 4>;

// The best state path for characters with the given emissions, under
// `model`. Paths start in any state, as the decoder's do (a start the model
// holds impossible scores MIN_PROB), take only the transitions that
// kHmmModel holds possible, and end in E or S.
//
// A path's prefix scores are v_0 = start[y_0] + emit_0[y_0] and
// v_t = (v_(t-1) + trans[y_(t-1)][y_t]) + emit_t[y_t]. The decoder keeps,
// at the last position, the higher of E and S (S on equal scores); for
// each state at t the predecessor of higher score, the larger state index
// on equal scores; and through the predecessor its best score. Rounded
// addition is monotonic, so a best predecessor score is reached through a
// best path to it, and the decoder's path is the one whose list
// v_last, y_last, y_(last-1), v_(last-1), ..., y_0, v_0 is greatest,
// compared element by element. That holds for every finite score, rounding
// and ties included.
inline std::vector<int> best_path(const std::vector<Emission>& emit, const HmmModel& model) {
    const std::size_t n = emit.size();
    std::vector<int> path(n), best;
    std::vector<double> v(n), key, best_key;
    auto finish = [&] {
        if (path[n - 1] != kE && path[n - 1] != kS) return;
        if (!best.empty() && v[n - 1] < best_key[0]) return;  // cannot win
        key.assign(1, v[n - 1]);
        for (std::size_t t = n; t-- > 0;) {
            key.push_back(path[t]);
            if (t + 1 < n) key.push_back(v[t]);
        }
        if (best.empty() || best_key < key) {
            best_key = key;
            best = path;
        }
    };
    auto extend = [&](auto& self, std::size_t t) -> void {
        if (t == n) return finish();
        for (int y = 0; y < 4; ++y) {
            if (t == 0) {
                v[0] = model.start[y] + emit[0][y];
            } else if (kHmmModel.trans[path[t - 1]][y] == kMinProb) {
                continue;
            } else {
                v[t] = (v[t - 1] + model.trans[path[t - 1]][y]) + emit[t][y];
            }
            path[t] = y;
            self(self, t + 1);
        }
    };
    if (n > 0) extend(extend, 0);
    return best;
}

// The same choice by the textbook recurrence, with every score and
// predecessor kept in full tables: for texts too long to try every path.
// Each state's predecessor is the one of higher score among those
// kHmmModel allows, the larger state index on equal scores; the last state
// is E or S, S on equal scores.
inline std::vector<int> viterbi_path(const std::vector<Emission>& emit, const HmmModel& model) {
    const std::size_t n = emit.size();
    if (n == 0) return {};
    std::vector<std::array<double, 4>> v(n);
    std::vector<std::array<int, 4>> from(n);
    for (int y = 0; y < 4; ++y) v[0][y] = model.start[y] + emit[0][y];
    for (std::size_t t = 1; t < n; ++t) {
        for (int y = 0; y < 4; ++y) {
            int best = -1;
            for (int x = 0; x < 4; ++x) {
                if (kHmmModel.trans[x][y] == kMinProb) continue;
                const double score = (v[t - 1][x] + model.trans[x][y]) + emit[t][y];
                if (best < 0 || score >= v[t][y]) {  // x rises: a tie goes to the larger
                    best = x;
                    v[t][y] = score;
                }
            }
            from[t][y] = best;
        }
    }
    std::vector<int> path(n);
    path[n - 1] = v[n - 1][kE] > v[n - 1][kS] ? kE : kS;
    for (std::size_t t = n - 1; t > 0; --t) path[t - 1] = from[t][path[t]];
    return path;
}

// The words a path gives: B opens a word, E closes it, S is a word of its
// own; the first word opens at the start whatever its label.
inline std::vector<std::string> words_of(const std::vector<std::string>& chars,
                                         const std::vector<int>& path) {
    std::vector<std::string> words;
    std::string open;
    for (std::size_t t = 0; t < chars.size(); ++t) {
        if (path[t] == kB) open.clear();
        if (path[t] == kS) {
            words.push_back(chars[t]);
        } else {
            open += chars[t];
            if (path[t] == kE) words.push_back(open);
        }
    }
    return words;
}

}  // namespace morvik::testing
