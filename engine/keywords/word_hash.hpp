// A fast hash of short byte strings, for the keyword extractors' tables.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace morvik::keywords {

// The 64-bit finaliser of MurmurHash3: every input bit reaches every
// output bit.
inline std::uint64_t mix64(std::uint64_t h) {
    h ^= h >> 33;
    h *= 0xFF51AFD7ED558CCDULL;
    h ^= h >> 33;
    h *= 0xC4CEB9FE1A85EC53ULL;
    h ^= h >> 33;
    return h;
}

// Eight bytes at a time, each step a multiply and a shift, then the 64-bit
// finaliser of MurmurHash3: cheap for words of a few characters and well
// spread in every bit. Not for untrusted keys: it has no seed.
inline std::uint64_t word_hash(std::string_view word) {
    const char* p = word.data();
    std::size_t n = word.size();
    std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ (static_cast<std::uint64_t>(n) * 0xC2B2AE3D27D4EB4FULL);
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t chunk;
        std::memcpy(&chunk, p, 8);
        h = (h ^ chunk) * 0xFF51AFD7ED558CCDULL;
        h ^= h >> 32;
    }
    if (n > 0) {
        std::uint64_t tail = 0;
        for (std::size_t i = 0; i < n; ++i) {
            tail |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
        }
        h = (h ^ tail) * 0xC4CEB9FE1A85EC53ULL;
    }
    return mix64(h);
}

}  // namespace morvik::keywords
