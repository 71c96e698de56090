// TextRank keyword extraction: words ranked by their place in the graph of
// the words that occur near each other in the text itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/keywords/keyword_extract.hpp"
#include "engine/morvik.hpp"

namespace morvik::keywords {

class TextRank final : public KeywordExtract {
public:
    // Selection entry: the scaled rank, and the word's id (order of first
    // appearance) as tie key.
    struct HeapNode {
        std::uint64_t rank;
        std::size_t word_id;
        bool operator<(const HeapNode& other) const {
            return weaker_last(rank, word_id, other.rank, other.word_id);
        }
    };

    // An extractor on `morvik`, which must outlive it, with a window of 5.
    static TextRank new_with_morvik(const Morvik& morvik) { return TextRank(morvik); }

    // Tags `sentence` with the HMM, links the candidates that occur within
    // the window of each other and ranks every word of an allowed tag by 20
    // passes of the damped rank update.
    std::vector<std::string> extract_tags(std::string_view sentence, std::size_t top_k,
                                          std::vector<std::string> allowed_pos) const override;

    // A numbered word with its scaled rank.
    struct Scored {
        std::string_view word;  // views into the sentence or the dictionary
        std::uint64_t rank;
    };
    // Every word of an allowed tag, once, in order of first appearance (so
    // the index is the word's id), with its final rank scaled.
    std::vector<Scored> candidates(std::string_view sentence, const AllowedTags& allowed) const;

    // Positions a word is linked across: it pairs with the candidates at
    // most span - 1 positions after it.
    std::size_t span() const { return span_; }

private:
    explicit TextRank(const Morvik& morvik) : morvik_(&morvik), span_(5) {}

    const Morvik* morvik_;
    std::size_t span_;
};

}  // namespace morvik::keywords
