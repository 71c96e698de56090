// The search cut's sub-words and tokenize's offsets, word by word as the
// precise cut hands them over, for a caller that builds its own result: the
// C interface's lists take them without a second call per word through a
// sink or a Token in between.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "engine/morvik.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {
namespace search_words {

// The characters of a word of the cut: whole characters of well-formed
// text, so stepping from lead byte to lead byte counts them. Words are a
// few characters long, and this costs a few instructions per character
// where counting the bytes outside 0x80..0xBF costs a vector loop's setup
// per word.
inline std::size_t chars_of_word(std::string_view word) {
    // Most words are one or two characters of three bytes: a lead byte
    // 0xE0..0xEF there says so.
    const auto* p = reinterpret_cast<const unsigned char*>(word.data());
    if (word.size() == 3 && (p[0] & 0xF0) == 0xE0) return 1;
    if (word.size() == 6 && (p[0] & 0xF0) == 0xE0 && (p[3] & 0xF0) == 0xE0) return 2;
    std::size_t chars = 0;
    for (std::size_t at = 0; at < word.size(); at += utf8::char_len(static_cast<unsigned char>(word[at]))) ++chars;
    return chars;
}

// Byte offset of the character after the one starting at `pos`; the word's
// length when that character is the last.
inline std::size_t next_char_start(std::string_view word, std::size_t pos) {
    ++pos;
    while (pos < word.size() && utf8::is_continuation(static_cast<unsigned char>(word[pos]))) ++pos;
    return pos;
}

// Calls emit(piece, j, piece_chars) for every dictionary word of
// `piece_chars` characters starting at character j of `word`, in increasing
// j, each piece looked up by its bytes. The window slides over the word, so
// no offset table is built even for very long words.
template <std::size_t PieceChars, class Emit>
void emit_pieces(const WordIndex& index, std::string_view word, Emit& emit) {
    std::size_t starts[PieceChars + 1];
    starts[0] = 0;
    for (std::size_t k = 1; k <= PieceChars; ++k) starts[k] = next_char_start(word, starts[k - 1]);
    for (std::size_t j = 0;; ++j) {
        const std::string_view piece = word.substr(starts[0], starts[PieceChars] - starts[0]);
        if (index.lookup(piece)) emit(piece, j, PieceChars);
        if (starts[PieceChars] >= word.size()) return;
        for (std::size_t k = 0; k < PieceChars; ++k) starts[k] = starts[k + 1];
        starts[PieceChars] = next_char_start(word, starts[PieceChars]);
    }
}

// The sub-word rule for each word of the cut, handed to `emit`: a word's
// two-character dictionary pieces, then its three-character ones (both only
// when the word is longer than the piece), then the word itself at j = 0,
// as emit(piece, j, piece_chars, word_chars).
template <class Emit>
class SubWords {
public:
    SubWords(const WordIndex& index, Emit& emit) : index_(index), emit_(emit) {}

    void operator()(std::string_view word) {
        const std::size_t chars = chars_of_word(word);
        if (chars >= 3) {
            with_pieces(word, chars);
        } else {
            emit_(word, 0, chars, chars);
        }
    }

private:
    // Words of the cut up to this many characters have their characters
    // decoded once for all their pieces; longer ones (long runs of Latin
    // letters) look each piece up by its bytes.
    static constexpr std::size_t kDecoded = 32;

    // Kept out of line: most words have fewer than three characters, and
    // their path then saves none of the registers this one needs.
    [[gnu::noinline]] void with_pieces(std::string_view word, std::size_t chars) {
        auto emit = [&](std::string_view piece, std::size_t j, std::size_t n) { emit_(piece, j, n, chars); };
        if (!decoded_pieces(word, chars, emit)) {
            emit_pieces<2>(index_, word, emit);
            if (chars >= 4) emit_pieces<3>(index_, word, emit);
        }
        emit(word, 0, chars);
    }

    // The pieces of `word` from the trie entries of its characters, decoded
    // once: a piece whose first character starts no key costs a compare,
    // and a three-character piece goes on from the two-character one. False,
    // with nothing emitted, for a word too long for that, or one whose
    // characters the trie decodes otherwise than by their lead bytes (text
    // that is not UTF-8 handed to the engine directly).
    template <class PieceEmit>
    [[gnu::always_inline]] bool decoded_pieces(std::string_view word, std::size_t chars, PieceEmit& emit) const {
        if (chars > kDecoded) return false;
        const auto* p = reinterpret_cast<const unsigned char*>(word.data());
        const std::size_t n = word.size();
        if (utf8::is_continuation(p[0])) return false;
        DoubleArrayTrie::CharSlot slots[kDecoded];
        std::size_t starts[kDecoded + 1];
        std::size_t count = 0;
        for (std::size_t at = 0; at < n;) {
            if (count == chars) return false;
            std::size_t len;
            std::uint32_t cp;
            const std::uint32_t lead = p[at];
            // Three bytes led by 0xE1..0xEC or 0xEE..0xEF and two
            // continuation bytes are a character (never an overlong form
            // or a surrogate): most characters of Chinese text, decoded
            // without the checks of the general decoder.
            if (lead - 0xE1u < 0x0Fu && lead != 0xED && n - at >= 3 &&
                ((p[at + 1] ^ 0x80u) | (p[at + 2] ^ 0x80u)) < 0x40u) {
                cp = ((lead & 0x0Fu) << 12) | ((p[at + 1] & 0x3Fu) << 6) | (p[at + 2] & 0x3Fu);
                len = 3;
            } else {
                cp = trie_chars::next(p + at, n - at, len);
            }
            slots[count] = index_.char_slot(cp);
            starts[count++] = at;
            at += len;
            if (at < n && utf8::is_continuation(p[at])) return false;
        }
        if (count != chars) return false;
        starts[count] = n;
        auto piece = [&](std::size_t j, std::size_t k) {
            return std::string_view(word.data() + starts[j], starts[j + k] - starts[j]);
        };
        const WordIndex::DecodedWalk walk(index_);
        // The node of each two-character piece, where the three-character
        // piece at the same character goes on from.
        std::uint32_t two[kDecoded];
        for (std::size_t j = 0; j + 2 <= count; ++j) {
            two[j] = walk.next(walk.start(slots[j]), slots[j + 1]);
            if (walk.is_word(two[j]) || index_.overlay_holds(piece(j, 2))) emit(piece(j, 2), j, 2);
        }
        if (count < 4) return true;
        for (std::size_t j = 0; j + 3 <= count; ++j) {
            const std::uint32_t s = walk.next(two[j], slots[j + 2]);
            if (walk.is_word(s) || index_.overlay_holds(piece(j, 3))) emit(piece(j, 3), j, 3);
        }
        return true;
    }

    const WordIndex& index_;
    Emit& emit_;
};

}  // namespace search_words

template <class Emit>
void Morvik::cut_for_search_each(std::string_view sentence, bool hmm, Emit& emit) const {
    auto each_piece = [&](std::string_view piece, std::size_t, std::size_t, std::size_t) { emit(piece); };
    search_words::SubWords each_word(index_, each_piece);
    WordSink words(each_word);
    cut_to(sentence, false, hmm, words);
}

template <class Emit>
void Morvik::tokenize_each(std::string_view sentence, TokenizeMode mode, bool hmm, Emit& emit) const {
    // The cut covers the sentence without gaps, so the running count of
    // characters is the offset in the sentence.
    std::uint64_t pos = 0;
    if (mode == TokenizeMode::Default) {
        auto each_word = [&](std::string_view word) {
            const std::uint64_t chars = search_words::chars_of_word(word);
            emit(word, pos, pos + chars);
            pos += chars;
        };
        WordSink words(each_word);
        cut_to(sentence, false, hmm, words);
        return;
    }
    // Pieces are shorter than their word, so the piece as long as the word
    // is the word itself, which comes last: then the offset moves past it.
    auto each_piece = [&](std::string_view piece, std::size_t j, std::size_t n, std::size_t word_chars) {
        emit(piece, pos + j, pos + j + n);
        if (n == word_chars) pos += word_chars;
    };
    search_words::SubWords each_word(index_, each_piece);
    WordSink words(each_word);
    cut_to(sentence, false, hmm, words);
}

}  // namespace morvik
