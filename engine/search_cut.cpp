// Search-mode cut and tokenize: the precise cut, with the two- and
// three-character dictionary words inside each longer word added before it.
#include <cstddef>

#include "engine/morvik.hpp"
#include "engine/utf8.hpp"

namespace morvik {
namespace {

bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Byte offset of the character after the one starting at `pos`; the word's
// length when that character is the last.
std::size_t next_char_start(std::string_view word, std::size_t pos) {
    ++pos;
    while (pos < word.size() && is_continuation(word[pos])) ++pos;
    return pos;
}

// Calls emit(piece, j, piece_chars) for every dictionary word of
// `piece_chars` characters starting at character j of `word`, in increasing
// j. The window slides over the word, so no offset table is built even for
// very long words.
template <std::size_t PieceChars, class Emit>
void emit_pieces(const Morvik& m, std::string_view word, Emit& emit) {
    std::size_t starts[PieceChars + 1];
    starts[0] = 0;
    for (std::size_t k = 1; k <= PieceChars; ++k) starts[k] = next_char_start(word, starts[k - 1]);
    for (std::size_t j = 0;; ++j) {
        const std::string_view piece = word.substr(starts[0], starts[PieceChars] - starts[0]);
        if (m.lookup(piece)) emit(piece, j, PieceChars);
        if (starts[PieceChars] >= word.size()) return;
        for (std::size_t k = 0; k < PieceChars; ++k) starts[k] = starts[k + 1];
        starts[PieceChars] = next_char_start(word, starts[PieceChars]);
    }
}

// The sub-word rule for one word of `chars` characters: its two-character
// dictionary pieces, then its three-character ones (both only when the word
// is longer than the piece), then the word itself at j = 0.
template <class Emit>
void emit_sub_words(const Morvik& m, std::string_view word, std::size_t chars, Emit&& emit) {
    if (chars >= 3) emit_pieces<2>(m, word, emit);
    if (chars >= 4) emit_pieces<3>(m, word, emit);
    emit(word, 0, chars);
}

}  // namespace

std::vector<std::string_view> Morvik::cut_for_search(std::string_view sentence, bool hmm) const {
    std::vector<std::string_view> out;
    AppendTo<std::string_view> append{out};
    WordSink sink(append);
    cut_for_search_to(sentence, hmm, sink);
    return out;
}

void Morvik::cut_for_search_to(std::string_view sentence, bool hmm, WordSink& out) const {
    auto each_word = [&](std::string_view word) {
        emit_sub_words(*this, word, utf8::count_chars(word),
                       [&](std::string_view piece, std::size_t, std::size_t) { out.push_back(piece); });
    };
    WordSink words(each_word);
    cut_to(sentence, false, hmm, words);
}

std::vector<Token> Morvik::tokenize(std::string_view sentence, TokenizeMode mode, bool hmm) const {
    std::vector<Token> tokens;
    AppendTo<Token> append{tokens};
    Sink<Token> sink(append);
    tokenize_to(sentence, mode, hmm, sink);
    return tokens;
}

void Morvik::tokenize_to(std::string_view sentence, TokenizeMode mode, bool hmm,
                         Sink<Token>& tokens) const {
    // The cut covers the sentence without gaps, so the running count of
    // characters is the offset in the sentence.
    std::uint64_t pos = 0;
    auto each_word = [&](std::string_view word) {
        const std::size_t chars = utf8::count_chars(word);
        if (mode == TokenizeMode::Default) {
            tokens.push_back(Token{word, pos, pos + chars});
        } else {
            emit_sub_words(*this, word, chars, [&](std::string_view piece, std::size_t j, std::size_t n) {
                tokens.push_back(Token{piece, pos + j, pos + j + n});
            });
        }
        pos += chars;
    };
    WordSink words(each_word);
    cut_to(sentence, false, hmm, words);
}

}  // namespace morvik
