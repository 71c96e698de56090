/*
 * Keeps words and their integer values in an insertion-ordered array, found through an
 * open-addressed index of one-byte tags and entry numbers. Insertion and lookup both hash the word
 * and let locate walk the slots, which needs a power-of-two slot count and at least one empty
 * slot. Insertion preserves both by doubling the index before it passes three quarters full. A
 * bulk caller can hash once, prefetch, and insert with that same hash.
 */
#include "engine/keywords/idf_dict.hpp"

#include <limits>

#include "engine/fatal.hpp"
#include "engine/keywords/word_hash.hpp"

namespace morvik::keywords {

namespace {

constexpr std::size_t kMinSlots = 16;

// Linear probing stays short while at most three quarters of the slots are
// used.
bool too_full(std::size_t used, std::size_t slots) { return used * 4 > slots * 3; }

// Doubling from kMinSlots keeps the count a power of two. Twelve words fit in 16 slots (48 against
// 48), while thirteen need 32.
std::size_t slots_for(std::size_t expected) {
    std::size_t slots = kMinSlots;
    while (too_full(expected, slots)) slots *= 2;
    return slots;
}

// The top seven bits of the hash, with the high bit set so that a tag is
// never 0, which marks an empty slot. The slot index takes the low bits.
std::uint8_t tag_of(std::size_t hash) {
    return static_cast<std::uint8_t>((static_cast<std::uint64_t>(hash) >> 57) | 0x80u);
}

}  // namespace

IdfDict::IdfDict(std::size_t expected) {
    entries_.reserve(expected);
    rebuild_index(slots_for(expected));
}

std::size_t IdfDict::hash(std::string_view word) { return static_cast<std::size_t>(word_hash(word)); }

std::size_t IdfDict::locate(std::string_view word, std::size_t hash) const {
    const std::size_t mask = tags_.size() - 1;
    const std::uint8_t tag = tag_of(hash);
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
        if (tags_[i] == 0) return i;
        // Different words can share a tag, so the word itself is compared too; the tag merely
        // spares most reads of entries_.
        if (tags_[i] == tag && entries_[numbers_[i]].word == word) return i;
    }
}

void IdfDict::rebuild_index(std::size_t slots) {
    tags_.assign(slots, 0);
    numbers_.assign(slots, 0);
    for (std::size_t n = 0; n < entries_.size(); ++n) {
        const std::size_t h = hash(entries_[n].word);
        // Entries are distinct, so locate returns an empty slot here.
        const std::size_t slot = locate(entries_[n].word, h);
        tags_[slot] = tag_of(h);
        numbers_[slot] = static_cast<std::uint32_t>(n);
    }
}

void IdfDict::prefetch(std::size_t hash) const {
#if defined(__GNUC__) || defined(__clang__)
    if (tags_.empty()) return;
    const std::size_t slot = hash & (tags_.size() - 1);
    __builtin_prefetch(&tags_[slot], 1);
    __builtin_prefetch(&numbers_[slot], 1);
#else
    (void)hash;
#endif
}

void IdfDict::insert_or_assign(std::string_view word, std::uint64_t scaled) {
    insert_or_assign(word, hash(word), scaled);
}

void IdfDict::insert_or_assign(std::string_view word, std::size_t hash, std::uint64_t scaled) {
    // Checked before the word is known to be new, so replacing a value can also grow the index.
    // Growth must precede locate because it moves the slots.
    if (tags_.empty() || too_full(entries_.size() + 1, tags_.size())) {
        rebuild_index(tags_.empty() ? kMinSlots : tags_.size() * 2);
    }
    const std::size_t slot = locate(word, hash);
    if (tags_[slot] != 0) {
        entries_[numbers_[slot]].value = scaled;
        return;
    }
    if (entries_.size() == std::numeric_limits<std::uint32_t>::max()) {
        fatal_limit("an IDF table holds 2^32 - 1 words, the most it can");
    }
    tags_[slot] = tag_of(hash);
    numbers_[slot] = static_cast<std::uint32_t>(entries_.size());
    entries_.push_back(Entry{word, scaled});
}

// The pointer leads into entries_, so a later insertion that reallocates the array invalidates it.
const std::uint64_t* IdfDict::find(std::string_view word) const {
    if (tags_.empty()) return nullptr;
    const std::size_t slot = locate(word, hash(word));
    return tags_[slot] == 0 ? nullptr : &entries_[numbers_[slot]].value;
}

}  // namespace morvik::keywords
