// What the keyword extractors share: their interface, the stop words, the
// tests a tagged word must pass to count, the integer ranking key and the
// selection of the best candidates.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <queue>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/morvik.hpp"
#include "engine/text/width_fold.hpp"

namespace morvik::keywords {

class KeywordExtract {
public:
    virtual ~KeywordExtract() = default;

    // The keywords of `sentence`, best first, at most `top_k` of them, each
    // spelled as the tagger cut it. Only words whose tag is in `allowed_pos`
    // count; an empty list allows every tag.
    virtual std::vector<std::string> extract_tags(std::string_view sentence, std::size_t top_k,
                                                  std::vector<std::string> allowed_pos) const = 0;

protected:
    KeywordExtract() = default;
    KeywordExtract(const KeywordExtract&) = default;
    KeywordExtract& operator=(const KeywordExtract&) = default;
};

// extract_tags with a choice of width: with Width::Folded the sentence is
// cut with its full-width forms folded (width_fold.hpp), and the keywords
// come back in their folded spelling, so that ｉｎｔｅｒｎｅｔ and internet
// count as one word.
std::vector<std::string> extract_tags(const KeywordExtract& extractor, std::string_view sentence,
                                      std::size_t top_k, std::vector<std::string> allowed_pos, Width width);

using StopWordSet = std::set<std::string, std::less<>>;

// STOP_WORDS: the 31 lower-case English words that never count as keywords.
// Built on first use (thread-safe) and never changed afterwards.
const StopWordSet& stop_words();

// True when the Unicode lower-case form of `word` is one of the stop words.
bool is_stop_word(std::string_view word);

// The caller's allowed part-of-speech tags as a set; whole tags match,
// byte for byte. An empty set admits every tag.
class AllowedTags {
public:
    explicit AllowedTags(std::vector<std::string> tags);
    bool admits(std::string_view tag) const;

private:
    std::vector<std::string> tags_;  // sorted, without duplicates
};

// The tests a tagged word must pass to count as a keyword, in the order
// they are applied; a later test is skipped once one fails.
bool passes_pos_test(const Tag& tag, const AllowedTags& allowed);
bool passes_length_test(std::string_view word);  // at least 2 characters
inline bool is_candidate(const Tag& tag, const AllowedTags& allowed) {
    return passes_pos_test(tag, allowed) && passes_length_test(tag.word) &&
           !is_stop_word(tag.word);
}

// Ranking key of a score: x × 10^10 in double precision, truncated toward
// zero. Below 0 (and NaN) gives 0 and beyond the range the largest value,
// so that no input is undefined.
std::uint64_t ranking_key(double x);

// Order of the selection entries: a higher key is "less", and among equal
// keys the smaller tie key is less. The greatest entry is the weakest.
template <class Tie>
bool weaker_last(std::uint64_t key_a, const Tie& tie_a, std::uint64_t key_b, const Tie& tie_b) {
    if (key_a != key_b) return key_a > key_b;
    return tie_a < tie_b;
}

// The `top_k` strongest of the entries pushed, kept in a max-heap of at most
// `top_k` + 1 entries. `Node` is ordered by weaker_last.
template <class Node>
class TopK {
public:
    explicit TopK(std::size_t top_k) : top_k_(top_k) {}

    void push(Node node) {
        heap_.push(std::move(node));
        if (seen_++ >= top_k_) heap_.pop();
    }

    // The kept entries, strongest first.
    std::vector<Node> take() {
        std::vector<Node> kept;
        while (kept.size() < top_k_ && !heap_.empty()) {
            kept.push_back(heap_.top());
            heap_.pop();
        }
        std::reverse(kept.begin(), kept.end());
        return kept;
    }

private:
    std::size_t top_k_;
    std::size_t seen_ = 0;
    std::priority_queue<Node> heap_;
};

}  // namespace morvik::keywords
