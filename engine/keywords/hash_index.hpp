// The one hash table of the keyword extractors: distinct keys numbered in
// order of first insertion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/keywords/seeded_hash.hpp"

namespace morvik::keywords {

namespace detail {
// Slots examined by the tables of this thread, added when a table goes: a
// measure of work that tests can read without timing anything.
inline thread_local std::uint64_t hash_probes_on_thread = 0;
}  // namespace detail

inline std::uint64_t hash_probes_on_this_thread() { return detail::hash_probes_on_thread; }

// Open addressing with linear probing over a power-of-two array of slots,
// at most half of them used, doubled when an insertion would pass that. The
// keys lie in one array in order of insertion, so a key's number is its
// index there, and iterating gives the order of first occurrence whatever
// the hash; the slots hold only the number and the hash. `Hasher` is keyed
// per process (seeded_hash.hpp) for keys that come from callers' text.
template <class Key, class Hasher>
class HashIndex {
public:
    // Room for `expected` keys before the table grows.
    explicit HashIndex(std::size_t expected = 0, Hasher hasher = Hasher()) : hasher_(std::move(hasher)) {
        std::size_t slots = kMinSlots;
        while (slots / 2 < expected) slots *= 2;
        slots_.assign(slots, Slot{});
        keys_.reserve(expected);
    }
    HashIndex(const HashIndex&) = delete;
    HashIndex& operator=(const HashIndex&) = delete;
    ~HashIndex() { detail::hash_probes_on_thread += probes_; }

    // The number of `key`: the count of distinct keys inserted before it,
    // given when it first comes.
    std::size_t id_of(const Key& key) {
        const std::uint64_t hash = hasher_(key);
        const std::size_t mask = slots_.size() - 1;
        std::size_t i = static_cast<std::size_t>(hash) & mask;
        for (;; i = (i + 1) & mask) {
            ++probes_;
            const Slot& slot = slots_[i];
            if (slot.id_plus_one == 0) break;
            if (slot.hash == hash && keys_[slot.id_plus_one - 1] == key) return slot.id_plus_one - 1;
        }
        const std::size_t id = keys_.size();
        keys_.push_back(key);
        slots_[i] = Slot{id + 1, hash};
        if (keys_.size() > slots_.size() / 2) grow();
        return id;
    }

    // The keys by number.
    const std::vector<Key>& keys() const { return keys_; }
    std::size_t size() const { return keys_.size(); }
    // Slots examined so far.
    std::uint64_t probes() const { return probes_; }

private:
    static constexpr std::size_t kMinSlots = 16;

    struct Slot {
        std::size_t id_plus_one = 0;  // 0: an empty slot
        std::uint64_t hash = 0;
    };

    void grow() {
        std::vector<Slot> old = std::move(slots_);
        slots_.assign(old.size() * 2, Slot{});
        const std::size_t mask = slots_.size() - 1;
        for (const Slot& slot : old) {
            if (slot.id_plus_one == 0) continue;
            std::size_t i = static_cast<std::size_t>(slot.hash) & mask;
            while (slots_[i].id_plus_one != 0) {
                ++probes_;
                i = (i + 1) & mask;
            }
            slots_[i] = slot;
        }
    }

    Hasher hasher_;
    std::vector<Slot> slots_;
    std::vector<Key> keys_;
    std::uint64_t probes_ = 0;
};

// Distinct words of one text, numbered in order of first appearance. The
// words are views: what they point into must outlive the index.
using WordIndex = HashIndex<std::string_view, WordHasher>;

}  // namespace morvik::keywords
