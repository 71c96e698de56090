// Bit masks over 64 bytes of dictionary text at a time: where its line
// feeds and ASCII white space lie, and which bytes the quick line path
// cannot take. On x86-64 sixteen bytes are classified per instruction with
// SSE2, thirty-two with AVX2 where the processor has it. The portable way
// classifies a byte at a time: it defines the masks, and the other ways are
// tested against it, but a reader without vector instructions scans its
// lines instead (see DictReader), which costs less.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__) || defined(_M_X64) || (defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#include <emmintrin.h>
#define MORVIK_BYTE_MASKS_SSE2 1
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define MORVIK_BYTE_MASKS_AVX2 1
#endif

namespace morvik::byte_masks {

// Bit i stands for byte i of the block, for every mask.
struct Raw {
    std::uint64_t line_feeds;     // 0A
    std::uint64_t spaces;         // 09 to 0D and 20: the ASCII white space and the line feed
    std::uint64_t high;           // 80 and above
    std::uint64_t continuations;  // 80 to BF
    std::uint64_t quick_leads;    // E4 to EC, EE, EF
};

// The lead bytes of the quick path: three-byte characters of which none is
// white space and every continuation is allowed (no surrogates, no
// overlong forms). Together with ASCII they make nearly every dictionary.
constexpr bool is_quick_lead(unsigned b) { return b >= 0xE4 && b <= 0xEF && b != 0xED; }

inline Raw classify_portable(const unsigned char* p) {
    Raw r{};
    for (unsigned i = 0; i < 64; ++i) {
        const unsigned b = p[i];
        const std::uint64_t bit = std::uint64_t{1} << i;
        if (b == 0x0A) r.line_feeds |= bit;
        if ((b >= 0x09 && b <= 0x0D) || b == 0x20) r.spaces |= bit;
        if (b >= 0x80) r.high |= bit;
        if ((b & 0xC0) == 0x80) r.continuations |= bit;
        if (is_quick_lead(b)) r.quick_leads |= bit;
    }
    return r;
}

#ifdef MORVIK_BYTE_MASKS_SSE2
inline Raw classify_sse2(const unsigned char* p) {
    Raw r{};
    const __m128i line_feed = _mm_set1_epi8(0x0A);
    const __m128i nine = _mm_set1_epi8(0x09);
    const __m128i four = _mm_set1_epi8(0x04);
    const __m128i space = _mm_set1_epi8(0x20);
    const __m128i first_non_continuation = _mm_set1_epi8(static_cast<char>(0xC0));
    const __m128i first_lead = _mm_set1_epi8(static_cast<char>(0xE4));
    const __m128i eleven = _mm_set1_epi8(0x0B);
    const __m128i surrogate_lead = _mm_set1_epi8(static_cast<char>(0xED));
    for (unsigned k = 0; k < 4; ++k) {
        const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * k));
        const unsigned shift = 16 * k;
        auto put = [shift](std::uint64_t& mask, __m128i bytes) {
            mask |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(bytes))} << shift;
        };
        put(r.line_feeds, _mm_cmpeq_epi8(x, line_feed));
        // x - 9 below 5 (unsigned) for 09 to 0D.
        const __m128i controls = _mm_sub_epi8(x, nine);
        put(r.spaces, _mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(controls, four), controls), _mm_cmpeq_epi8(x, space)));
        put(r.high, x);
        // As signed bytes, 80 to BF are the ones below C0.
        put(r.continuations, _mm_cmpgt_epi8(first_non_continuation, x));
        // x - E4 below 12 (unsigned) for E4 to EF, ED taken out.
        const __m128i leads = _mm_sub_epi8(x, first_lead);
        put(r.quick_leads, _mm_andnot_si128(_mm_cmpeq_epi8(x, surrogate_lead),
                                            _mm_cmpeq_epi8(_mm_min_epu8(leads, eleven), leads)));
    }
    return r;
}
#endif

#ifdef MORVIK_BYTE_MASKS_AVX2
// Only where the processor has AVX2 (has_avx2()).
Raw classify_avx2(const unsigned char* p);
bool has_avx2();
#endif

// The masks the quick line path reads.
struct Masks {
    std::uint64_t line_feeds;
    std::uint64_t spaces;  // line feeds included
    // Bytes that rule the quick path out for their line: a high byte that
    // is neither a continuation nor a quick lead, or a continuation byte
    // that does not follow a quick lead as its first or second, or a byte
    // where such a continuation is missing. A line whose bytes, its line
    // feed included, hold none is valid UTF-8 of ASCII and quick
    // characters.
    std::uint64_t refused;
};

// `carry` takes the lead bytes at the end of the block before, as they
// reach into this one; 0 before the first block.
inline Masks finish(const Raw& r, std::uint64_t& carry) {
    const std::uint64_t leads = r.high & ~r.continuations;
    const std::uint64_t expected = (leads << 1) | (leads << 2) | carry;
    carry = (leads >> 63) | (leads >> 62);
    return {r.line_feeds, r.spaces, (r.continuations ^ expected) | (leads & ~r.quick_leads)};
}

// How the masks of a text are made.
enum class Way { Portable, Sse2, Avx2 };
// Whether this build and this processor can make them that way.
bool available(Way way);
// The best way available.
Way best_way();

// The masks of `blocks` blocks of 64 bytes from `text`, block k's into
// element k of each array, stored little-endian (so that they can be read
// from any byte). A lead byte before the text counts for nothing.
void make(Way way, const unsigned char* text, std::size_t blocks, std::uint64_t* line_feeds, std::uint64_t* spaces,
          std::uint64_t* refused);

}  // namespace morvik::byte_masks
