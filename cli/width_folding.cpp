// Full-width folding for the commands that segment text.
#include "width_folding.hpp"

#include "cli_error.hpp"

#include "engine/text/utf8.hpp"
#include "engine/text/width_fold.hpp"

namespace morvik_cli {

// Lets a line be segmented in folded form while its words are shown as written. The constructor
// makes the folded text and a table of the byte offsets at which the original's characters start;
// after segmentation, the translating methods map the results back through that table. Consecutive
// words are placed by a running character count, tokens by their offsets. Both rest on folding
// changing the bytes of a character but not the number of characters.
OptionDef fold_width_option() {
    return {"fold-width", '\0', "",
            "cut full-width forms as their ASCII ones, words shown as written (the default)"};
}

OptionDef no_fold_width_option() {
    return {"no-fold-width", '\0', "", "cut full-width forms as written, one character at a time"};
}

bool folds_width(const ParsedOptions& options) {
    if (options.has("fold-width") && options.has("no-fold-width")) {
        throw UsageError("options --fold-width and --no-fold-width exclude each other");
    }
    // With the conflict ruled out, --fold-width itself changes nothing: it only states the
    // default.
    return !options.has("no-fold-width");
}

FoldedLine::FoldedLine(std::string_view line, bool fold) : fold_(fold), line_(line) {
    // Without folding the offset table stays empty, so span must not be called; the translating
    // methods check fold_ first.
    if (!fold_) return;
    // The exports replace ill-formed bytes before cutting; doing it first
    // keeps the characters of the folded text those of the original.
    original_ = morvik::utf8::to_text_lossy(line, converted_);
    folded_ = morvik::fold_width(original_);
    // A byte that is no continuation byte starts a character. An ASCII letter followed by a
    // three-byte full-width one gives 0 and 1, and the size added below makes it 0, 1, 4.
    for (std::size_t pos = 0; pos < original_.size(); ++pos) {
        if (!morvik::utf8::is_continuation(static_cast<unsigned char>(original_[pos]))) starts_.push_back(pos);
    }
    // This closing entry gives the last character an end, and leaves an empty line with one entry,
    // so span can subtract 1 from the size.
    starts_.push_back(original_.size());
}

CMorvikStr FoldedLine::span(std::uint64_t start, std::uint64_t end) const {
    // Offsets come from the exports for this text, whose characters are
    // those of the original; clamp all the same rather than read outside.
    const std::size_t last = starts_.size() - 1;
    const std::size_t first_char = start < last ? static_cast<std::size_t>(start) : last;
    const std::size_t end_char = end < last ? static_cast<std::size_t>(end) : last;
    const std::size_t begin = starts_[first_char];
    // An end before the start gives an empty span instead of a length that wraps. With starts 0,
    // 1, 4, characters 1 to 2 are bytes 1 to 4.
    const std::size_t finish = starts_[end_char < first_char ? first_char : end_char];
    return CMorvikStr{original_.data() + begin, finish - begin, false};
}

CMorvikStr FoldedLine::next_span(const CMorvikStr& folded_word, std::uint64_t& at) const {
    const std::uint64_t start = at;
    // Counted in characters, since the byte lengths differ: a full-width letter takes three bytes,
    // its folded form one.
    at += morvik::utf8::count_chars(std::string_view(folded_word.data, folded_word.len));
    return span(start, at);
}

const CMorvikWords* FoldedLine::words(const CMorvikWords* folded) {
    if (!fold_) return folded;
    words_.clear();
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < folded->len; ++i) words_.push_back(next_span(folded->words[i], at));
    // The pointer is taken only once the vector is full, as push_back may move its elements.
    word_list_ = CMorvikWords{words_.data(), words_.size()};
    return &word_list_;
}

const CMorvikTags* FoldedLine::tags(const CMorvikTags* folded) {
    if (!fold_) return folded;
    tags_.clear();
    std::uint64_t at = 0;
    for (std::uint64_t i = 0; i < folded->len; ++i) {
        tags_.push_back(CMorvikTag{next_span(folded->tags[i].word, at), folded->tags[i].tag});
    }
    tag_list_ = CMorvikTags{tags_.data(), tags_.size()};
    return &tag_list_;
}

const CMorvikTokens* FoldedLine::tokens(const CMorvikTokens* folded) {
    if (!fold_) return folded;
    tokens_.clear();
    for (std::uint64_t i = 0; i < folded->len; ++i) {
        const CMorvikToken& t = folded->tokens[i];
        // Search tokens can overlap, so a running count would misplace them; their own offsets are
        // used and passed on unchanged.
        tokens_.push_back(CMorvikToken{span(t.start, t.end), t.start, t.end});
    }
    token_list_ = CMorvikTokens{tokens_.data(), tokens_.size()};
    return &token_list_;
}

const CMorvikWords* FoldedLine::token_words(const CMorvikTokens* folded) {
    words_.clear();
    for (std::uint64_t i = 0; i < folded->len; ++i) {
        const CMorvikToken& t = folded->tokens[i];
        // Even without folding a list has to be built here, because the result is of another type
        // than the input; its words then point where the tokens' words do.
        words_.push_back(fold_ ? span(t.start, t.end) : t.word);
    }
    word_list_ = CMorvikWords{words_.data(), words_.size()};
    return &word_list_;
}

}  // namespace morvik_cli
