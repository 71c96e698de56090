// Words are ordered first by their first 8 bytes, taken as one number and
// sorted by radix; only words that share those bytes are compared in full.
#include "engine/dictionary/word_sort.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace morvik {

namespace {

// Below this many, a comparison sort is as quick as the radix passes.
constexpr std::size_t kRadixMin = 256;

std::uint32_t load_be32(const char* p) {
    std::uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return __builtin_bswap32(v);
}

// The first 8 bytes of a word as a big-endian number, zero past its end,
// read only within the word: it may end where its mapped file does.
std::uint64_t head_key(std::string_view word) {
    const char* p = word.data();
    const std::size_t n = word.size();
    if (n >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return __builtin_bswap64(v);
    }
    if (n >= 4) {
        // Two loads that overlap in the middle; the shared bytes land on
        // the same places.
        return std::uint64_t{load_be32(p)} << 32 | std::uint64_t{load_be32(p + n - 4)} << (8 * (8 - n));
    }
    std::uint64_t v = 0;
    for (std::size_t k = 0; k < n; ++k) v |= std::uint64_t{static_cast<unsigned char>(p[k])} << (56 - 8 * k);
    return v;
}

struct Keyed {
    std::uint64_t key;
    std::uint32_t at;  // where the item stood
};

constexpr int kDigitBits = 16;
constexpr int kDigits = 64 / kDigitBits;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

}  // namespace

void sort_words(std::span<WordNumber> items) {
    const std::size_t n = items.size();
    if (n < kRadixMin) {
        std::sort(items.begin(), items.end());
        return;
    }
    // Every element is written before it is read: no clearing first.
    auto keyed = std::make_unique_for_overwrite<Keyed[]>(n);
    auto spare = std::make_unique_for_overwrite<Keyed[]>(n);
    // The counts of every digit, taken in one pass.
    std::vector<std::array<std::uint32_t, kDigits>> counts(kBuckets, std::array<std::uint32_t, kDigits>{});
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = head_key(items[i].first);
        keyed[i] = Keyed{key, static_cast<std::uint32_t>(i)};
        for (int d = 0; d < kDigits; ++d) ++counts[(key >> (d * kDigitBits)) & (kBuckets - 1)][d];
    }
    // Least significant digit first, each pass stable; a digit all keys
    // share moves nothing and is skipped.
    std::vector<std::uint32_t> starts(kBuckets);
    for (int d = 0; d < kDigits; ++d) {
        const int shift = d * kDigitBits;
        if (counts[(keyed[0].key >> shift) & (kBuckets - 1)][d] == n) continue;
        std::uint32_t sum = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            starts[b] = sum;
            sum += counts[b][d];
        }
        for (std::size_t i = 0; i < n; ++i) spare[starts[(keyed[i].key >> shift) & (kBuckets - 1)]++] = keyed[i];
        keyed.swap(spare);
    }

    // The items in key order; those of one key still in their first order.
    std::allocator<WordNumber> allocator;
    const auto release = [&](WordNumber* p) { allocator.deallocate(p, n); };
    const std::unique_ptr<WordNumber[], decltype(release)> sorted(allocator.allocate(n), release);
    for (std::size_t i = 0; i < n; ++i) std::construct_at(sorted.get() + i, items[keyed[i].at]);
    for (std::size_t g = 0; g < n;) {
        std::size_t h = g + 1;
        while (h < n && keyed[h].key == keyed[g].key) ++h;
        // Mostly two words, one the other's start or alike in length.
        if (h - g == 2) {
            if (sorted[g + 1] < sorted[g]) std::swap(sorted[g], sorted[g + 1]);
        } else if (h - g > 2) {
            std::sort(sorted.get() + g, sorted.get() + h);
        }
        g = h;
    }
    std::copy(sorted.get(), sorted.get() + n, items.begin());
}

}  // namespace morvik
