// Full-width folding, on unless --no-fold-width: the text is segmented with
// its full-width forms folded to ASCII, and the words are shown as the spans
// of the line as written.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "morvik.h"
#include "option_parser.hpp"

namespace morvik_cli {

OptionDef fold_width_option();
OptionDef no_fold_width_option();

// Whether the command folds: the default, unless --no-fold-width is given.
bool folds_width(const ParsedOptions& options);

// One line for the exports: text() is what to segment, and the lists the
// exports return for it are translated into lists whose words are spans of
// the line. Without folding, text() is the line and the lists pass
// through. The translated lists view this object and the line, and are
// valid until the next translation.
class FoldedLine {
public:
    FoldedLine(std::string_view line, bool fold);

    std::string_view text() const { return fold_ ? std::string_view(folded_) : line_; }

    // For lists of consecutive words that make up the text (precise cut,
    // tags).
    const CMorvikWords* words(const CMorvikWords* folded);
    const CMorvikTags* tags(const CMorvikTags* folded);
    // For tokens, by their character offsets.
    const CMorvikTokens* tokens(const CMorvikTokens* folded);
    // The words of tokens, by their character offsets (search cut).
    const CMorvikWords* token_words(const CMorvikTokens* folded);

private:
    CMorvikStr span(std::uint64_t start, std::uint64_t end) const;
    // The span of the word that follows character `at` of consecutive
    // words; moves `at` past it.
    CMorvikStr next_span(const CMorvikStr& folded_word, std::uint64_t& at) const;

    bool fold_;
    std::string_view line_;
    std::string converted_;           // the line with ill-formed bytes replaced, when it has any
    std::string_view original_;       // what the exports' words are spans of
    std::string folded_;
    std::vector<std::size_t> starts_;  // byte offset of each character of original_, then its size
    std::vector<CMorvikStr> words_;
    std::vector<CMorvikTag> tags_;
    std::vector<CMorvikToken> tokens_;
    CMorvikWords word_list_{};
    CMorvikTags tag_list_{};
    CMorvikTokens token_list_{};
};

}  // namespace morvik_cli
