// Hashes under a key chosen once per process, for the hash tables that take
// callers' text: without the key, nobody can pick keys that collide.
// SipHash-1-3 for words, a keyed multiply-fold in the style of wyhash for
// pairs of integers.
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

struct HashKey {
    std::uint64_t k0;
    std::uint64_t k1;
};

// SipHash-c-d of `len` bytes under `key`: c rounds per 8-byte block, d to
// finish. The tables use SipHash-1-3, fast on short words and still keyed.
template <int C, int D>
std::uint64_t siphash(const HashKey& key, const void* data, std::size_t len) {
    std::uint64_t v0 = key.k0 ^ 0x736F6D6570736575ULL;
    std::uint64_t v1 = key.k1 ^ 0x646F72616E646F6DULL;
    std::uint64_t v2 = key.k0 ^ 0x6C7967656E657261ULL;
    std::uint64_t v3 = key.k1 ^ 0x7465646279746573ULL;
    const auto rotl = [](std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    const auto round = [&] {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    };
    const auto* p = static_cast<const unsigned char*>(data);
    const auto absorb = [&](std::uint64_t m) {
        v3 ^= m;
        for (int i = 0; i < C; ++i) round();
        v0 ^= m;
    };
    std::size_t n = len;
    for (; n >= 8; p += 8, n -= 8) {
        std::uint64_t m = 0;
        for (int i = 0; i < 8; ++i) m |= static_cast<std::uint64_t>(p[i]) << (8 * i);
        absorb(m);
    }
    std::uint64_t last = static_cast<std::uint64_t>(len) << 56;
    for (std::size_t i = 0; i < n; ++i) last |= static_cast<std::uint64_t>(p[i]) << (8 * i);
    absorb(last);
    v2 ^= 0xFF;
    for (int i = 0; i < D; ++i) round();
    return v0 ^ v1 ^ v2 ^ v3;
}

// The 128-bit product of `a` and `b`, its halves folded by exclusive or: in
// 32-bit pieces where the compiler has no 128-bit integers.
inline std::uint64_t multiply_fold_in_pieces(std::uint64_t a, std::uint64_t b) {
    const std::uint64_t a_lo = a & 0xFFFFFFFFu, a_hi = a >> 32, b_lo = b & 0xFFFFFFFFu, b_hi = b >> 32;
    const std::uint64_t lo_lo = a_lo * b_lo, hi_lo = a_hi * b_lo, lo_hi = a_lo * b_hi, hi_hi = a_hi * b_hi;
    const std::uint64_t cross = (lo_lo >> 32) + (hi_lo & 0xFFFFFFFFu) + lo_hi;
    const std::uint64_t high = hi_hi + (hi_lo >> 32) + (cross >> 32);
    const std::uint64_t low = (cross << 32) | (lo_lo & 0xFFFFFFFFu);
    return low ^ high;
}

inline std::uint64_t multiply_fold(std::uint64_t a, std::uint64_t b) {
#if defined(__SIZEOF_INT128__)
    __extension__ using u128 = unsigned __int128;
    const u128 product = static_cast<u128>(a) * b;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
#else
    return multiply_fold_in_pieces(a, b);
#endif
}

// Two 64-bit integers hashed under `key`: two rounds of multiply-fold with
// the key and fixed odd constants mixed in, as wyhash does for 16 bytes.
inline std::uint64_t pair_hash(const HashKey& key, std::uint64_t a, std::uint64_t b) {
    constexpr std::uint64_t kP0 = 0xA0761D6478BD642FULL;
    constexpr std::uint64_t kP1 = 0xE7037ED1A0B428DBULL;
    return multiply_fold(kP1 ^ 16, multiply_fold(a ^ key.k0 ^ kP0, b ^ key.k1 ^ kP1));
}

// The key of this process: chosen on first use from the system's random
// source, a clock and an address, and never changed. Safe when several
// threads arrive together.
const HashKey& process_hash_key();

// SipHash-1-3 of a word under the process key.
struct WordHasher {
    HashKey key = process_hash_key();
    std::uint64_t operator()(std::string_view word) const { return siphash<1, 3>(key, word.data(), word.size()); }
};

}  // namespace morvik::keywords
