/*
 * Numbers distinct words through a hash table with linear probing. Slots hold an id and the hash,
 * while the words lie in a separate array by id. Looking up an absent word inserts it, which may
 * double the table.
 */
#include "engine/keywords/word_index.hpp"

#include "engine/keywords/word_hash.hpp"

namespace morvik::keywords {

namespace {

constexpr std::size_t kMinSlots = 16;

// Half full at most.
std::size_t slots_for(std::size_t words) {
    std::size_t slots = kMinSlots;
    while (slots / 2 < words) slots *= 2;
    return slots;
}

}  // namespace

WordIndex::WordIndex(std::size_t expected) : slots_(slots_for(expected)) { words_.reserve(expected); }

void WordIndex::grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(old.size() * 2, Slot{});
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.id_plus_one == 0) continue;
        // The kept hash places an entry again without reading its word.
        std::size_t i = static_cast<std::size_t>(slot.hash) & mask;
        while (slots_[i].id_plus_one != 0) i = (i + 1) & mask;
        slots_[i] = slot;
    }
}

std::size_t WordIndex::id_of(std::string_view word) {
    const std::uint64_t hash = word_hash(word);
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = static_cast<std::size_t>(hash) & mask;
    for (;; i = (i + 1) & mask) {
        const Slot& slot = slots_[i];
        if (slot.id_plus_one == 0) break;
        if (slot.hash == hash && words_[slot.id_plus_one - 1] == word) return slot.id_plus_one - 1;
    }
    const std::size_t id = words_.size();
    words_.push_back(word);
    slots_[i] = Slot{id + 1, hash};
    // With 16 slots the ninth word doubles the table. Empty slots must remain, since they end the
    // probe for an absent word.
    if (words_.size() > slots_.size() / 2) grow();
    return id;
}

}  // namespace morvik::keywords
