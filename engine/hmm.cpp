// The HMM segmenter: Viterbi decoding of a Han run into B/E/M/S labels,
// the emission lookup, and the cut that splits text into Han runs and the
// pieces between them.
#include "engine/hmm.hpp"

#include <algorithm>

#include "engine/text/patterns.hpp"
#include "engine/text/split_matches.hpp"
#include "engine/text/utf8.hpp"

namespace morvik::hmm {
namespace {

// Shared row for a character without emissions. MIN_PROB is so large that the ordinary
// log-probabilities added to it vanish in rounding, so scores after such a character tie exactly
// and the tie rules decide. Two missing characters end with E and S both at -6.28e100, and the
// result is two single-character words.
constexpr EmitRow kMissing = {{MIN_PROB, MIN_PROB, MIN_PROB, MIN_PROB}};

// The row of a character of U+4E00..U+9FD5.
const EmitRow& direct_row(char32_t cp) {
    const std::uint16_t row = EMIT_DIRECT[cp - EMIT_DIRECT_FIRST];
    return row == EMIT_NO_ROW ? kMissing : EMIT_ROWS[row];
}

// The character at p if it is one of the Han characters the decoder takes
// (U+4E00..U+9FD5, three bytes each), else 0. `left` bytes follow p.
char32_t han_at(const unsigned char* p, std::size_t left) {
    if (left < 3 || p[0] - 0xE4u > 0xE9u - 0xE4u) return 0;
    const char32_t cp = (char32_t(p[0] & 0x0F) << 12) | (char32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3F);
    return cp >= EMIT_DIRECT_FIRST && cp <= EMIT_DIRECT_LAST ? cp : 0;
}

// Characters whose choices fit on the stack; longer runs use the lent
// buffer.
constexpr std::size_t kLocalChars = 256;

// Viterbi decoding of the run of Han characters at `start` of `text`,
// whose first character is `first`; returns the run's end. Each character
// is read once: the scores of the last character are all that the next
// one needs, and each of its states' choice of predecessor (one of the two
// that PREV_STATUS allows) is a bit.
std::size_t decode_run(std::string_view text, std::size_t start, char32_t first, WordSink& words,
                       Buffers& buf) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t pos = start + 3;
    char32_t cp = han_at(p + pos, n - pos);
    if (cp == 0) {
        words.push_back(text.substr(start, 3));
        return pos;
    }

    double score[4];
    {
        const EmitRow& em = direct_row(first);
        for (int y = 0; y < 4; ++y) score[y] = INITIAL_PROBS[y] + em.p[y];
    }
    // choice[t], bit y: state y at character t came from PREV_STATUS[y][1].
    std::uint8_t local[kLocalChars];
    std::uint8_t* choice = local;
    std::size_t room = kLocalChars;
    std::size_t t = 1;
    do {
        if (t == room) {
            room *= 2;
            if (choice == local) {
                buf.prev_states.resize(room);
                std::copy(local, local + kLocalChars, buf.prev_states.data());
            } else {
                buf.prev_states.resize(room);
            }
            choice = buf.prev_states.data();
        }
        const EmitRow& em = direct_row(cp);
        double next[4];
        unsigned bits = 0;
        for (int y = 0; y < 4; ++y) {
            const std::uint8_t a = PREV_STATUS[y][0], b = PREV_STATUS[y][1];
            const double e = em.p[y];
            const double via_a = score[a] + TRANS_PROBS[a][y] + e;
            const double via_b = score[b] + TRANS_PROBS[b][y] + e;
            // Equal scores go to the larger state index. No score is NaN:
            // each is a sum of finite negative values.
            const bool take_b = b > a ? !(via_a > via_b) : via_b > via_a;
            next[y] = take_b ? via_b : via_a;
            bits |= unsigned{take_b} << y;
        }
        for (int y = 0; y < 4; ++y) score[y] = next[y];
        choice[t] = static_cast<std::uint8_t>(bits);
        ++t;
        pos += 3;
        cp = han_at(p + pos, n - pos);
    } while (cp != 0);
    const std::size_t chars = t;

    std::uint8_t state = score[E] > score[S] ? E : S;
    if (chars == 2) {
        // Whichever state came before, a final E makes one word of the two
        // characters and a final S two.
        if (state == E) {
            words.push_back(text.substr(start, 6));
        } else {
            words.push_back(text.substr(start, 3));
            words.push_back(text.substr(start + 3, 3));
        }
        return pos;
    }

    // Back from the better final state; each character's byte then holds
    // its state.
    for (t = chars - 1; t > 0; --t) {
        const std::uint8_t before = PREV_STATUS[state][(choice[t] >> state) & 1];
        choice[t] = state;
        state = before;
    }
    choice[0] = state;

    std::size_t word_start = start;
    for (std::size_t i = 0, at = start; i < chars; ++i, at += 3) {
        switch (choice[i]) {
            case B: word_start = at; break;
            case E: words.push_back(text.substr(word_start, at + 3 - word_start)); break;
            case S: words.push_back(text.substr(at, 3)); break;
            default: break;
        }
    }
    if (choice != local) buf.prev_states.clear();
    return pos;
}

// Text between the Han runs: the matches of RE_SKIP and the stretches
// between them, each a word.
void cut_skip_text(std::string_view text, WordSink& words) {
    SplitMatches skip(RE_SKIP(), text);
    SplitState piece;
    while (skip.next(piece)) {
        if (!piece.text.empty()) words.push_back(piece.text);
    }
}

}  // namespace

const EmitRow& emit_row(char32_t cp) {
    if (cp >= EMIT_DIRECT_FIRST && cp <= EMIT_DIRECT_LAST) return direct_row(cp);
    const std::uint32_t* end = EMIT_KEYS + EMIT_COUNT;
    const std::uint32_t* it = std::lower_bound(EMIT_KEYS, end, static_cast<std::uint32_t>(cp));
    if (it == end || *it != cp) return kMissing;
    return EMIT_ROWS[it - EMIT_KEYS];
}

// The runs of RE_HAN, found while their characters are read for the
// decoder, and the text between them.
void cut_with_allocated_memory(std::string_view sentence, WordSink& words, Buffers& buffers) {
    const auto* p = reinterpret_cast<const unsigned char*>(sentence.data());
    const std::size_t n = sentence.size();
    std::size_t pos = 0;
    while (pos < n) {
        const std::size_t start = pos;
        char32_t first;
        while ((first = han_at(p + pos, n - pos)) == 0) {
            pos = std::min(n, pos + utf8::char_len(p[pos]));
            if (pos == n) break;
        }
        if (pos > start) cut_skip_text(sentence.substr(start, pos - start), words);
        if (pos == n) return;
        pos = decode_run(sentence, pos, first, words, buffers);
    }
}

}  // namespace morvik::hmm
