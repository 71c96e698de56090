// Words are ordered first by their first 8 bytes, taken as one number and
// sorted by radix; only words that share those bytes are compared, and
// those of at most 8 bytes by their lengths alone.
#include "engine/dictionary/word_sort.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/dictionary/record_store.hpp"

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

// An item with its head key: all that the sort reads of it after the keys
// are taken, so that it never goes back to the items in their first order.
struct Keyed {
    std::uint64_t key;
    const char* word;
    std::uint32_t size;
    std::int32_t number;

    WordNumber item() const { return {std::string_view(word, size), number}; }
};

constexpr int kDigitBits = 16;
constexpr int kDigits = 64 / kDigitBits;
constexpr std::size_t kBuckets = std::size_t{1} << kDigitBits;

// The items item_at(0) to item_at(n - 1) with their head keys, in
// increasing order of key; those of one key in their first order.
template <class ItemAt>
std::unique_ptr<Keyed[]> keys_in_order(std::size_t n, ItemAt&& item_at) {
    // Every element is written before it is read: no clearing first.
    auto keyed = std::make_unique_for_overwrite<Keyed[]>(n);
    auto spare = std::make_unique_for_overwrite<Keyed[]>(n);
    // The counts of every digit, taken in one pass.
    std::vector<std::array<std::uint32_t, kDigits>> counts(kBuckets, std::array<std::uint32_t, kDigits>{});
    for (std::size_t i = 0; i < n; ++i) {
        const WordNumber item = item_at(i);
        const std::uint64_t key = head_key(item.first);
        keyed[i] = Keyed{key, item.first.data(), static_cast<std::uint32_t>(item.first.size()), item.second};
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
    return keyed;
}

// Below zero, zero or above as word a sorts before, with or after word b,
// the two having the same head key. A word of at most 8 bytes starts every
// longer word of its key (the key's zeros past its end are that word's
// bytes), and is the same as one of its length.
int compare_same_head(std::string_view a, std::string_view b) {
    if (a.size() <= 8 || b.size() <= 8) return (a.size() > b.size()) - (a.size() < b.size());
    return a.substr(8).compare(b.substr(8));
}

// Puts each run of items whose keys (in `keyed`, beside them) are the
// same in order. True when two items have the same word.
bool order_runs(const Keyed* keyed, WordNumber* items, std::size_t n) {
    const auto before = [](const WordNumber& x, const WordNumber& y) {
        const int c = compare_same_head(x.first, y.first);
        return c < 0 || (c == 0 && x.second < y.second);
    };
    bool repeats = false;
    for (std::size_t g = 0; g < n;) {
        std::size_t h = g + 1;
        while (h < n && keyed[h].key == keyed[g].key) ++h;
        // Mostly two words, one the other's start or alike in length.
        if (h - g == 2) {
            const int c = compare_same_head(items[g].first, items[g + 1].first);
            if (c > 0 || (c == 0 && items[g + 1].second < items[g].second)) std::swap(items[g], items[g + 1]);
            repeats |= c == 0;
        } else if (h - g > 2) {
            std::sort(items + g, items + h, before);
            for (std::size_t k = g + 1; k < h; ++k) repeats |= compare_same_head(items[k - 1].first, items[k].first) == 0;
        }
        g = h;
    }
    return repeats;
}

}  // namespace

void sort_words(std::span<WordNumber> items) {
    const std::size_t n = items.size();
    if (n < kRadixMin) {
        std::sort(items.begin(), items.end());
        return;
    }
    const std::unique_ptr<Keyed[]> keyed = keys_in_order(n, [&](std::size_t i) { return items[i]; });
    for (std::size_t i = 0; i < n; ++i) items[i] = keyed[i].item();
    order_runs(keyed.get(), items.data(), n);
}

SortedWords sort_record_words(const RecordStore& records, std::size_t first) {
    SortedWords out;
    const std::size_t n = records.size() - first;
    // Filled as the pairs are made: not cleared first.
    out.items.reserve(n);
    const auto record = [&](std::size_t k) { return static_cast<std::int32_t>(first + k); };
    if (n < kRadixMin) {
        for (std::size_t k = 0; k < n; ++k) out.items.emplace_back(records.word(first + k), record(k));
        std::sort(out.items.begin(), out.items.end());
        out.repeats = std::adjacent_find(out.items.begin(), out.items.end(), [](const auto& a, const auto& b) {
                          return a.first == b.first;
                      }) != out.items.end();
        return out;
    }
    std::size_t bytes = 0;
    const std::unique_ptr<Keyed[]> keyed = keys_in_order(n, [&](std::size_t k) {
        const std::string_view word = records.word(first + k);
        bytes += word.size();
        return WordNumber{word, record(k)};
    });
    out.bytes = std::make_unique_for_overwrite<char[]>(bytes);
    char* to = out.bytes.get();
    for (std::size_t i = 0; i < n; ++i) {
        RecordStore::copy_bytes(to, keyed[i].word, keyed[i].size);
        out.items.emplace_back(std::string_view(to, keyed[i].size), keyed[i].number);
        to += keyed[i].size;
    }
    out.repeats = order_runs(keyed.get(), out.items.data(), n);
    return out;
}

}  // namespace morvik
