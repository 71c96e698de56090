// The HMM segmenter: Viterbi decoding of a Han run into B/E/M/S labels,
// the emission lookup, and the cut that splits text into Han runs and the
// pieces between them.
#include "engine/hmm.hpp"

#include <algorithm>

#include "engine/support/fatal.hpp"
#include "engine/text/patterns.hpp"
#include "engine/text/split_matches.hpp"
#include "engine/text/utf8.hpp"

namespace morvik::hmm {
namespace {

constexpr EmitRow kMissing = {{MIN_PROB, MIN_PROB, MIN_PROB, MIN_PROB}};

// Viterbi decoding of a Han text of two or more characters.
void decode(std::string_view text, WordSink& words, Buffers& buf) {
    const std::size_t chars = utf8::count_chars(text);
    MORVIK_CHECK(chars > 1, "C > 1");
    if (buf.prev_states.size() < 4 * chars) buf.prev_states.resize(4 * chars, NONE);
    if (buf.scores.size() < 4 * chars) buf.scores.resize(4 * chars, 0.0);
    if (buf.best_path.size() < chars) buf.best_path.resize(chars, B);
    double* scores = buf.scores.data();
    std::uint8_t* prev = buf.prev_states.data();

    std::size_t pos = 0, len;
    {
        const EmitRow& em = emit_row(utf8::decode(text, pos, len));
        pos += len;
        for (int y = 0; y < 4; ++y) scores[y] = INITIAL_PROBS[y] + em.p[y];
    }
    for (std::size_t t = 1; t < chars; ++t) {
        const EmitRow& em = emit_row(utf8::decode(text, pos, len));
        pos += len;
        const double* before = scores + (t - 1) * 4;
        for (int y = 0; y < 4; ++y) {
            const std::uint8_t a = PREV_STATUS[y][0], b = PREV_STATUS[y][1];
            const double e = em.p[y];
            const double via_a = before[a] + TRANS_PROBS[a][y] + e;
            const double via_b = before[b] + TRANS_PROBS[b][y] + e;
            std::uint8_t chosen;
            double best;
            if (via_a > via_b) {
                chosen = a;
                best = via_a;
            } else if (via_a == via_b) {
                chosen = std::max(a, b);  // equal scores go to the larger state index
                best = via_a;
            } else {
                chosen = b;
                best = via_b;
            }
            scores[t * 4 + y] = best;
            prev[t * 4 + y] = chosen;
        }
    }

    const double* last = scores + (chars - 1) * 4;
    std::uint8_t state = last[E] > last[S] ? E : S;
    std::uint8_t* path = buf.best_path.data();
    std::size_t t = chars - 1;
    path[t] = state;
    while (prev[t * 4 + state] != NONE) {
        MORVIK_CHECK(t > 0, "t > 0");
        state = prev[t * 4 + state];
        path[t - 1] = state;
        --t;
    }
    // Emptied; the next call's resize refills them with NONE.
    buf.prev_states.clear();
    buf.scores.clear();

    std::size_t word_start = 0;
    pos = 0;
    for (std::size_t i = 0; i < chars; ++i) {
        const std::size_t s = pos;
        pos += utf8::char_len(static_cast<unsigned char>(text[pos]));
        switch (path[i]) {
            case B: word_start = s; break;
            case E: words.push_back(text.substr(word_start, pos - word_start)); break;
            case S: words.push_back(text.substr(s, pos - s)); break;
            default: break;
        }
    }
    buf.best_path.clear();
}

}  // namespace

const EmitRow& emit_row(char32_t cp) {
    if (cp >= EMIT_DIRECT_FIRST && cp <= EMIT_DIRECT_LAST) {
        const std::uint16_t row = EMIT_DIRECT[cp - EMIT_DIRECT_FIRST];
        return row == EMIT_NO_ROW ? kMissing : EMIT_ROWS[row];
    }
    const std::uint32_t* end = EMIT_KEYS + EMIT_COUNT;
    const std::uint32_t* it = std::lower_bound(EMIT_KEYS, end, static_cast<std::uint32_t>(cp));
    if (it == end || *it != cp) return kMissing;
    return EMIT_ROWS[it - EMIT_KEYS];
}

void cut_with_allocated_memory(std::string_view sentence, WordSink& words, Buffers& buffers) {
    SplitMatches han(RE_HAN(), sentence);
    SplitState item;
    while (han.next(item)) {
        if (item.text.empty()) continue;
        if (item.kind == SplitState::Matched) {
            if (utf8::is_single_char(item.text)) {
                words.push_back(item.text);
            } else {
                decode(item.text, words, buffers);
            }
            continue;
        }
        SplitMatches skip(RE_SKIP(), item.text);
        SplitState piece;
        while (skip.next(piece)) {
            if (!piece.text.empty()) words.push_back(piece.text);
        }
    }
}

}  // namespace morvik::hmm
