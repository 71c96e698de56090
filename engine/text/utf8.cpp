// UTF-8 validation, the lossy conversion of caller bytes, the texts that
// describe a fault, and White_Space on bytes that may be ill-formed.
#include "engine/text/utf8.hpp"

#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define MORVIK_UTF8_SSE2 1
#endif

namespace morvik::utf8 {

std::size_t well_formed_len(std::string_view text, std::size_t pos, std::size_t& maximal_subpart) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    const unsigned char b0 = p[pos];
    maximal_subpart = 1;
    if (b0 < 0x80) return 1;
    std::size_t need;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 2;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 3;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 4;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        return 0;  // a continuation byte, C0, C1 or F5..FF on its own
    }
    for (std::size_t k = 1; k < need; ++k) {
        if (pos + k >= n) {
            maximal_subpart = k;
            return 0;
        }
        const unsigned char b = p[pos + k];
        const bool fits = k == 1 ? (b >= lo && b <= hi) : is_continuation(b);
        if (!fits) {
            maximal_subpart = k;
            return 0;
        }
    }
    return need;
}

namespace {

// Steps from `pos`, where a character starts, over runs of five three-byte
// characters with leads E1..EF but ED, the run in which Chinese text spends
// nearly all its bytes, sixteen bytes looked at a time; returns where the
// first group that is not such a run starts. Needs pos + 16 <= n to take a
// group.
std::size_t skip_plain_three_byte_groups(const unsigned char* p, std::size_t pos, std::size_t n) {
#ifdef MORVIK_UTF8_SSE2
    // In bytes 0..14 of a group: continuation bytes where i % 3 != 0, and
    // leads of the range at i % 3 == 0.
    constexpr int kContinuations = 0x6DB6;
    constexpr int kLeads = 0x1249;
    const __m128i top_bits = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i continuation = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i first_lead = _mm_set1_epi8(static_cast<char>(0xE1));
    const __m128i lead_span = _mm_set1_epi8(0xEF - 0xE1);
    const __m128i surrogate_lead = _mm_set1_epi8(static_cast<char>(0xED));
    while (pos + 16 <= n) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + pos));
        const int continuations =
            _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_and_si128(v, top_bits), continuation)) & 0x7FFF;
        const __m128i from_first = _mm_sub_epi8(v, first_lead);
        const __m128i in_span = _mm_cmpeq_epi8(_mm_min_epu8(from_first, lead_span), from_first);
        const int leads = _mm_movemask_epi8(_mm_andnot_si128(_mm_cmpeq_epi8(v, surrogate_lead), in_span));
        if (continuations != kContinuations || (leads & kLeads) != kLeads) break;
        pos += 15;
    }
#else
    (void)p;
    (void)n;
#endif
    return pos;
}

}  // namespace

Validation validate(std::string_view text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t pos = 0;
    const std::size_t n = text.size();
    while (pos < n) {
        // ASCII runs are the common case; skip them eight bytes at a time.
        while (pos + 8 <= n) {
            std::uint64_t w;
            std::memcpy(&w, p + pos, 8);
            if (w & 0x8080808080808080ULL) break;
            pos += 8;
        }
        if (pos >= n) break;
        const unsigned char b0 = p[pos];
        if (b0 < 0x80) {
            ++pos;
            continue;
        }
        // Three-byte characters without range exceptions (all of CJK) are
        // checked here; the rest goes through the general rule.
        // A run of them is taken in one loop, without the ASCII test
        // before each.
        auto plain_three_byte = [&](std::size_t at) {
            const unsigned char b = p[at];
            return b >= 0xE1 && b <= 0xEF && b != 0xED && at + 2 < n && is_continuation(p[at + 1]) &&
                   is_continuation(p[at + 2]);
        };
        if (plain_three_byte(pos)) {
            pos = skip_plain_three_byte_groups(p, pos + 3, n);
            while (pos < n && plain_three_byte(pos)) pos += 3;
            continue;
        }
        std::size_t sub;
        const std::size_t len = well_formed_len(text, pos, sub);
        if (len == 0) {
            // Incomplete: a valid start whose every byte fits, cut off by the
            // end of the text.
            const bool starts_a_sequence = b0 >= 0xC2 && b0 <= 0xF4;
            const bool incomplete = starts_a_sequence && pos + sub >= n;
            return {false, pos, incomplete ? 0 : sub};
        }
        pos += len;
    }
    return {true, n, 0};
}

std::string_view to_text_lossy(std::string_view bytes, std::string& storage) {
    const Validation v = validate(bytes);
    if (v.ok) return bytes;
    storage.clear();
    storage.reserve(bytes.size() + 16);
    storage.append(bytes.data(), v.valid_up_to);
    std::size_t pos = v.valid_up_to;
    while (pos < bytes.size()) {
        std::size_t sub;
        const std::size_t len = well_formed_len(bytes, pos, sub);
        if (len == 0) {
            storage.append("\xEF\xBF\xBD");
            pos += sub;
        } else {
            storage.append(bytes.data() + pos, len);
            pos += len;
        }
    }
    return storage;
}

std::string describe(const Validation& v) {
    if (v.error_len == 0) {
        return "incomplete utf-8 byte sequence from index " + std::to_string(v.valid_up_to);
    }
    return "invalid utf-8 sequence of " + std::to_string(v.error_len) + " bytes from index " +
           std::to_string(v.valid_up_to);
}

std::size_t white_space_len(std::string_view text, std::size_t pos) {
    const unsigned char b = static_cast<unsigned char>(text[pos]);
    if (b < 0x80) return is_white_space(b) ? 1 : 0;
    if (!kWhiteSpaceLeadBytes[b]) return 0;
    std::size_t ill_formed;
    const std::size_t len = well_formed_len(text, pos, ill_formed);
    if (len == 0) return 0;
    std::size_t decoded;
    return is_white_space(decode(text, pos, decoded)) ? len : 0;
}

}  // namespace morvik::utf8
