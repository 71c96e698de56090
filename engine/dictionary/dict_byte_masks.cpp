// Making the byte masks of a dictionary text, block by block, in the best
// way the processor allows.
#include "engine/dictionary/dict_byte_masks.hpp"

#include "engine/support/before_fork.hpp"
#include "engine/support/cpu_features.hpp"

#ifdef MORVIK_BYTE_MASKS_AVX2
#include <immintrin.h>
#endif

namespace morvik::byte_masks {

namespace {

// DictReader's mask_at reads eight bytes from byte at / 8 of the array, so bits 0 to 7 must lie in
// the first byte in memory. A big-endian machine swaps here and swaps back there.
inline void store(std::uint64_t* to, std::uint64_t bits) {
    if constexpr (std::endian::native == std::endian::big) bits = __builtin_bswap64(bits);
    *to = bits;
}

// The loop of every way, with its classify inlined.
#define MORVIK_MASK_BLOCKS(classify)                                                 \
    std::uint64_t carry = 0;                                                         \
    for (std::size_t k = 0; k < blocks; ++k) {                                       \
        const Masks m = finish(classify(text + 64 * k), carry);                      \
        store(line_feeds + k, m.line_feeds);                                         \
        store(spaces + k, m.spaces);                                                 \
        store(refused + k, m.refused);                                               \
    }

// Blocks must go in text order, because the carry links them: an E4 in byte 63 leaves carry 3, so
// bytes 0 and 1 of the next block must be continuations.
void make_portable(const unsigned char* text, std::size_t blocks, std::uint64_t* line_feeds, std::uint64_t* spaces,
                   std::uint64_t* refused) {
    MORVIK_MASK_BLOCKS(classify_portable)
}

#ifdef MORVIK_BYTE_MASKS_SSE2
void make_sse2(const unsigned char* text, std::size_t blocks, std::uint64_t* line_feeds, std::uint64_t* spaces,
               std::uint64_t* refused) {
    MORVIK_MASK_BLOCKS(classify_sse2)
}
#endif

#ifdef MORVIK_BYTE_MASKS_AVX2
// Needs the same target as make_avx2 to be inlined into its loop; the rest of the file is built
// without assuming AVX2.
__attribute__((target("avx2"))) inline Raw classify_avx2_inline(const unsigned char* p) {
    const __m256i line_feed = _mm256_set1_epi8(0x0A);
    const __m256i nine = _mm256_set1_epi8(0x09);
    const __m256i four = _mm256_set1_epi8(0x04);
    const __m256i space = _mm256_set1_epi8(0x20);
    const __m256i first_non_continuation = _mm256_set1_epi8(static_cast<char>(0xC0));
    const __m256i first_lead = _mm256_set1_epi8(static_cast<char>(0xE4));
    const __m256i eleven = _mm256_set1_epi8(0x0B);
    const __m256i surrogate_lead = _mm256_set1_epi8(static_cast<char>(0xED));
    Raw r{};
    for (unsigned k = 0; k < 2; ++k) {
        const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * k));
        const unsigned shift = 32 * k;
        // The cast to 32 bits comes before the widening: a match in byte 31 makes the int
        // negative, and sign extension would set bits 32 to 63 too.
        auto put = [shift](std::uint64_t& mask, __m256i bytes) __attribute__((target("avx2"))) {
            mask |= std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(bytes))} << shift;
        };
        put(r.line_feeds, _mm256_cmpeq_epi8(x, line_feed));
        // The subtraction wraps, so 09 to 0D become 0 to 4 and 08 becomes FF. A byte equals its
        // minimum with 4 only when it is at most 4, which stands in for an unsigned comparison.
        const __m256i controls = _mm256_sub_epi8(x, nine);
        put(r.spaces, _mm256_or_si256(_mm256_cmpeq_epi8(_mm256_min_epu8(controls, four), controls),
                                      _mm256_cmpeq_epi8(x, space)));
        // movemask takes the top bit of each byte, so the text itself is the mask.
        put(r.high, x);
        put(r.continuations, _mm256_cmpgt_epi8(first_non_continuation, x));
        // E4 to EF become 0 to 11, while E3 wraps to FF and F0 gives 12. ED gives 9 and passes,
        // hence its separate removal.
        const __m256i leads = _mm256_sub_epi8(x, first_lead);
        put(r.quick_leads, _mm256_andnot_si256(_mm256_cmpeq_epi8(x, surrogate_lead),
                                               _mm256_cmpeq_epi8(_mm256_min_epu8(leads, eleven), leads)));
    }
    return r;
}

__attribute__((target("avx2"))) void make_avx2(const unsigned char* text, std::size_t blocks,
                                               std::uint64_t* line_feeds, std::uint64_t* spaces,
                                               std::uint64_t* refused) {
    MORVIK_MASK_BLOCKS(classify_avx2_inline)
}
#endif

#undef MORVIK_MASK_BLOCKS

}  // namespace

#ifdef MORVIK_BYTE_MASKS_AVX2
Raw classify_avx2(const unsigned char* p) { return classify_avx2_inline(p); }

bool has_avx2() { return cpu::has_avx2(); }
#endif

// SSE2 is settled by the build alone, AVX2 by the build and then the processor.
bool available(Way way) {
    switch (way) {
        case Way::Portable: return true;
        case Way::Sse2:
#ifdef MORVIK_BYTE_MASKS_SSE2
            return true;
#else
            return false;
#endif
        case Way::Avx2:
#ifdef MORVIK_BYTE_MASKS_AVX2
            return has_avx2();
#else
            return false;
#endif
    }
    return false;
}

// The choice is made once, on the first call, and kept for the process.
Way best_way() {
    static const Way best = available(Way::Avx2) ? Way::Avx2 : available(Way::Sse2) ? Way::Sse2 : Way::Portable;
    return best;
}

namespace {
// A child forked while another thread initialises the static in best_way would inherit its guard
// half-way.
const bool best_way_before_fork = complete_before_fork<&best_way>();
}  // namespace

// Reads 64 * blocks bytes, so the caller must have a partial last block readable: 100 bytes of
// text take 2 blocks, 128 bytes. The processor is not checked here, so Avx2 needs available()
// first.
void make(Way way, const unsigned char* text, std::size_t blocks, std::uint64_t* line_feeds, std::uint64_t* spaces,
          std::uint64_t* refused) {
    switch (way) {
#ifdef MORVIK_BYTE_MASKS_AVX2
        case Way::Avx2: make_avx2(text, blocks, line_feeds, spaces, refused); return;
#endif
#ifdef MORVIK_BYTE_MASKS_SSE2
        case Way::Sse2: make_sse2(text, blocks, line_feeds, spaces, refused); return;
#endif
        // A way this build lacks ends up here too, and gives the same masks more slowly.
        default: make_portable(text, blocks, line_feeds, spaces, refused); return;
    }
}

}  // namespace morvik::byte_masks
