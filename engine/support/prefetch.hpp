// A hint that asks the processor to start loading memory that will be read
// soon, where the compiler offers one; elsewhere it does nothing, and the
// code around it stays correct, only slower.
#pragma once

#if defined(_MSC_VER) && !defined(__clang__) && (defined(_M_X64) || defined(_M_IX86))
#include <xmmintrin.h>
#endif

namespace morvik {

inline void prefetch_for_read(const void* address) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(address);
    // GCC counts a function whose only effect is a prefetch as pure, and
    // drops calls to it that it has not inlined yet; an empty volatile
    // statement (no instruction) keeps them.
    __asm__ volatile("");
#elif defined(_MSC_VER) && (defined(_M_X64) || defined(_M_IX86))
    _mm_prefetch(static_cast<const char*>(address), _MM_HINT_T0);
#else
    (void)address;
#endif
}

}  // namespace morvik
