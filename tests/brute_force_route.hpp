// A slow, plainly correct best-route search for tests: it tries every
// segmentation of a short text and keeps the one the route must choose.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/support/portable_math.hpp"

namespace morvik::testing {

class BruteForceRoute {
public:
    // The dictionary: each word with its frequency.
    explicit BruteForceRoute(const std::map<std::string, std::uint64_t>& words)
        : words_(words.begin(), words.end()) {
        for (const auto& [word, freq] : words_) total_ += freq;
        log_total_ = math::ln(static_cast<double>(total_));
    }

    std::uint64_t total() const { return total_; }

    struct Best {
        std::vector<std::string> words;
        double score = 0.0;         // total log-probability of the words
        std::size_t first_end = 0;  // byte end of the first word; 0 for an empty text
    };

    // The best segmentation of the text given one character per element.
    //
    // A segmentation steps from each character to the end of a dictionary
    // word starting there, or, where no word starts, over the single
    // character, which counts as a word of frequency 1. Its score adds
    // ln(freq) - ln(total) of each word from the last word to the first:
    // s_k = term(word k) + s_(k+1), with s after the last word 0.
    //
    // The route keeps at each start the first word whose suffix score is
    // highest, the longer word on equal scores, and from that word's end
    // again the best. Rounded addition is monotonic, so the best suffix
    // score of a start is reached through a best segmentation of the rest;
    // hence the route's segmentation is the one whose list of pairs
    // (s_1, end_1), (s_2, end_2), ... is greatest, compared pair by pair.
    // That holds for every finite score, rounding included.
    Best best(const std::vector<std::string>& chars) const {
        const std::size_t n = chars.size();
        // ln(freq) of each dictionary word chars[from..to), looked up once.
        std::vector<std::optional<double>> ln_freq_table(n * (n + 1));  // [from][to]
        auto ln_freq = [&](std::size_t from, std::size_t to) -> std::optional<double>& {
            return ln_freq_table[from * (n + 1) + to];
        };
        for (std::size_t from = 0; from < n; ++from) {
            std::string word;
            for (std::size_t to = from + 1; to <= n; ++to) {
                word += chars[to - 1];
                const auto it = words_.find(word);
                if (it != words_.end()) ln_freq(from, to) = math::ln(static_cast<double>(it->second));
            }
        }
        std::vector<std::size_t> byte_end(n + 1, 0);
        for (std::size_t c = 0; c < n; ++c) byte_end[c + 1] = byte_end[c] + chars[c].size();

        std::vector<std::size_t> ends, best_ends;  // character index after each word
        std::vector<std::pair<double, std::size_t>> key, best_key;
        auto done = [&] {
            key.assign(ends.size(), {0.0, 0});
            double suffix = 0.0;
            for (std::size_t k = ends.size(); k-- > 0;) {
                const std::size_t from = k == 0 ? 0 : ends[k - 1];
                // A single character without a word counts as frequency 1.
                suffix = (ln_freq(from, ends[k]).value_or(0.0) - log_total_) + suffix;
                key[k] = {suffix, byte_end[ends[k]]};
            }
            if (best_ends.empty() || best_key < key) {
                best_key = key;
                best_ends = ends;
            }
        };
        auto walk = [&](auto& self, std::size_t from) -> void {
            if (from == n) return done();
            bool word_starts_here = false;
            for (std::size_t to = from + 1; to <= n; ++to) {
                if (!ln_freq(from, to)) continue;
                word_starts_here = true;
                ends.push_back(to);
                self(self, to);
                ends.pop_back();
            }
            if (!word_starts_here) {
                ends.push_back(from + 1);
                self(self, from + 1);
                ends.pop_back();
            }
        };
        if (n > 0) walk(walk, 0);

        Best best;
        std::size_t from = 0;
        for (std::size_t to : best_ends) {
            std::string word;
            for (std::size_t k = from; k < to; ++k) word += chars[k];
            best.words.push_back(word);
            from = to;
        }
        if (!best_key.empty()) {
            best.score = best_key[0].first;
            best.first_end = best_key[0].second;
        }
        return best;
    }

private:
    std::unordered_map<std::string, std::uint64_t> words_;
    std::uint64_t total_ = 0;
    double log_total_ = 0.0;
};

}  // namespace morvik::testing
