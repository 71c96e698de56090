// Folding full-width forms, and mapping the words of the folded text back.
#include "engine/text/width_fold.hpp"

#include <algorithm>

namespace morvik {

namespace {

// The ASCII byte of the full-width or ideographic-space character at `pos`,
// or 0 when the bytes there are none of them. U+FF01-U+FF3F are EF BC 81-BF,
// U+FF40-U+FF5E are EF BD 80-9E, U+3000 is E3 80 80.
char folded_byte(std::string_view text, std::size_t pos) {
    // `pos` is below the size, so the unsigned subtraction cannot wrap; a sequence cut short at
    // the end of the text is left unfolded.
    if (text.size() - pos < 3) return 0;
    const auto b0 = static_cast<unsigned char>(text[pos]);
    const auto b1 = static_cast<unsigned char>(text[pos + 1]);
    const auto b2 = static_cast<unsigned char>(text[pos + 2]);
    // EF BC A1 gives 0xA1 - 0x81 + 0x21 = 0x41, 'A'; in the next range EF BD 81 gives 0x61, 'a'.
    if (b0 == 0xEF && b1 == 0xBC && b2 >= 0x81 && b2 <= 0xBF) return static_cast<char>(b2 - 0x81 + 0x21);
    if (b0 == 0xEF && b1 == 0xBD && b2 >= 0x80 && b2 <= 0x9E) return static_cast<char>(b2 - 0x80 + 0x60);
    if (b0 == 0xE3 && b1 == 0x80 && b2 == 0x80) return ' ';
    return 0;
}

// Calls fold(pos, byte) for every character to fold, in order.
template <class Fold>
void for_each_fold(std::string_view text, Fold&& fold) {
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t lead = text.find_first_of("\xEF\xE3", pos);
        if (lead == std::string_view::npos) return;
        const char ascii = folded_byte(text, lead);
        if (ascii != 0) {
            fold(lead, ascii);
            pos = lead + 3;
        } else {
            // In valid UTF-8 the bytes after a lead are never EF or E3, so stepping one byte still
            // makes the next search stop at a later character's start.
            pos = lead + 1;
        }
    }
}

// `cut` must return views into the text it is given. With folds, those views point into the local
// `fold` and would dangle, so each is mapped back before the return; without folds, they already
// view `sentence`.
template <class Cut>
std::vector<std::string_view> map_words(std::string_view sentence, Width width, Cut&& cut) {
    if (width == Width::AsWritten) return cut(sentence);
    const WidthFold fold(sentence);
    std::vector<std::string_view> words = cut(fold.folded());
    if (fold.changed()) {
        for (std::string_view& word : words) word = fold.original(word);
    }
    return words;
}

}  // namespace

WidthFold::WidthFold(std::string_view text) : text_(text) {
    std::size_t copied = 0;
    for_each_fold(text, [&](std::size_t pos, char ascii) {
        // Empty only at the first fold, so this reserves once; folding only shrinks the text, so
        // its size is enough.
        if (folded_.empty()) folded_.reserve(text.size());
        folded_.append(text, copied, pos - copied);
        // Taken before the push, so it is the index of the folded byte itself: "aＢc" becomes "aBc"
        // with folds_ {1}.
        folds_.push_back(folded_.size());
        folded_.push_back(ascii);
        copied = pos + 3;
    });
    // With no folds folded_ stays empty, since folded() then returns text_.
    if (!folds_.empty()) folded_.append(text, copied, std::string_view::npos);
}

// A fold exactly at the offset is not counted, which gives the start of its character. For "ＡＢc",
// folds_ is {0, 1}: offset 1 maps to 1 + 2 = 3, offset 2 to 2 + 4 = 6.
std::size_t WidthFold::original_offset(std::size_t folded_offset) const {
    // Each fold before the offset took two bytes out.
    const auto before = std::lower_bound(folds_.begin(), folds_.end(), folded_offset) - folds_.begin();
    return folded_offset + 2 * static_cast<std::size_t>(before);
}

std::string_view WidthFold::original(std::string_view folded_word) const {
    if (!changed()) return folded_word;
    // Meaningful only for a view into folded_; a copy of the word would give an unrelated offset.
    const auto begin = static_cast<std::size_t>(folded_word.data() - folded_.data());
    const std::size_t first = original_offset(begin);
    // Mapping the end as well as the start keeps all three bytes of a full-width last character.
    return text_.substr(first, original_offset(begin + folded_word.size()) - first);
}

std::string fold_width(std::string_view text) {
    const WidthFold fold(text);
    // Copied because the view may point into `fold`, which ends here.
    return std::string(fold.folded());
}

std::vector<std::string_view> cut(const Morvik& morvik, std::string_view sentence, bool hmm, Width width) {
    return map_words(sentence, width, [&](std::string_view text) { return morvik.cut(text, hmm); });
}

std::vector<std::string_view> cut_all(const Morvik& morvik, std::string_view sentence, Width width) {
    return map_words(sentence, width, [&](std::string_view text) { return morvik.cut_all(text); });
}

std::vector<std::string_view> cut_for_search(const Morvik& morvik, std::string_view sentence, bool hmm,
                                             Width width) {
    return map_words(sentence, width, [&](std::string_view text) { return morvik.cut_for_search(text, hmm); });
}

std::vector<Token> tokenize(const Morvik& morvik, std::string_view sentence, TokenizeMode mode, bool hmm,
                            Width width) {
    if (width == Width::AsWritten) return morvik.tokenize(sentence, mode, hmm);
    const WidthFold fold(sentence);
    std::vector<Token> tokens = morvik.tokenize(fold.folded(), mode, hmm);
    // Needs no changed() test: original() returns the word as it is when nothing was folded.
    for (Token& token : tokens) token.word = fold.original(token.word);
    return tokens;
}

std::vector<Tag> tag(const Morvik& morvik, std::string_view sentence, bool hmm, Width width) {
    if (width == Width::AsWritten) return morvik.tag(sentence, hmm);
    const WidthFold fold(sentence);
    std::vector<Tag> tags = morvik.tag(fold.folded(), hmm);
    // Must run while `fold` is alive, as the words may view its string.
    for (Tag& tag : tags) tag.word = fold.original(tag.word);
    return tags;
}

}  // namespace morvik
