// Full-width folding for segmentation: the full-width forms U+FF01-U+FF5E
// read as their ASCII counterparts U+0021-U+007E, and U+3000 as a space,
// while the words still come back as spans of the text as written.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "engine/morvik.hpp"

namespace morvik {

// Whether a cut sees the text as written or with full-width forms folded.
enum class Width { AsWritten, Folded };

// A text with its full-width forms folded. Every fold turns one character
// into one (three bytes into one), so character offsets are the same in
// both texts, and a span of the folded text maps back to one span of the
// original.
class WidthFold {
public:
    // `text` is valid UTF-8 and must outlive the fold.
    explicit WidthFold(std::string_view text);
    WidthFold(const WidthFold&) = delete;
    WidthFold& operator=(const WidthFold&) = delete;

    // The text to segment: `text` itself when it has nothing to fold.
    std::string_view folded() const { return changed() ? std::string_view(folded_) : text_; }
    bool changed() const { return !folds_.empty(); }

    // The span of the original text that `folded_word`, a view into
    // folded(), covers.
    std::string_view original(std::string_view folded_word) const;

private:
    std::size_t original_offset(std::size_t folded_offset) const;

    std::string_view text_;
    std::string folded_;
    std::vector<std::size_t> folds_;  // offsets in folded_ of the folded characters, ascending
};

// The folded form of `text` (valid UTF-8), for the keyword extractors, which
// give the keywords in their folded spelling.
std::string fold_width(std::string_view text);

// The operations of Morvik with a choice of width. With Width::Folded the
// text is cut as folded and the words are the spans of `sentence` they
// cover: joined, the words of a precise cut still give `sentence`, and
// token offsets count its characters. Tags are those of the folded words
// (ｉｎｔｅｒｎｅｔ is eng).
std::vector<std::string_view> cut(const Morvik& morvik, std::string_view sentence, bool hmm, Width width);
std::vector<std::string_view> cut_all(const Morvik& morvik, std::string_view sentence, Width width);
std::vector<std::string_view> cut_for_search(const Morvik& morvik, std::string_view sentence, bool hmm,
                                             Width width);
std::vector<Token> tokenize(const Morvik& morvik, std::string_view sentence, TokenizeMode mode, bool hmm,
                            Width width);
std::vector<Tag> tag(const Morvik& morvik, std::string_view sentence, bool hmm, Width width);

}  // namespace morvik
