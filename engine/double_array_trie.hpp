// A double-array trie over bytes with 32-bit record indices, built by
// incremental insertion. Child of node s under byte c is node base[s] + c,
// valid when its check equals s. Free cells form a doubly linked list so
// that insertion finds room quickly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace morvik {

class DoubleArrayTrie {
public:
    static constexpr std::int32_t kNoValue = -1;

    DoubleArrayTrie();

    // Exact lookup.
    std::optional<std::int32_t> lookup(std::string_view key) const;

    // Sets the value of a non-empty key, inserting it when new.
    void store(std::string_view key, std::int32_t value);

    // Calls emit(value, length) for every stored key that is a prefix of
    // `text`, shortest first. The walk stops at the first byte that no
    // stored key continues with.
    template <class Emit>
    void prefix_matches(std::string_view text, Emit&& emit) const {
        const auto* p = reinterpret_cast<const unsigned char*>(text.data());
        const Node* nodes = nodes_.data();
        const std::size_t size = nodes_.size();
        std::int32_t s = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const std::int32_t base = nodes[s].base;
            if (base <= 0) return;
            const std::size_t t = static_cast<std::size_t>(base) + p[i];
            if (t >= size || nodes[t].check != s) return;
            s = static_cast<std::int32_t>(t);
            if (nodes[s].value != kNoValue) emit(nodes[s].value, i + 1);
        }
    }

    // One step of a walk: moves node `s` (0 is the root) along byte c.
    // Lets callers interleave several walks so that their memory accesses
    // overlap.
    bool step(std::int32_t& s, unsigned char c) const {
        const std::int32_t base = nodes_[s].base;
        if (base <= 0) return false;
        const std::size_t t = static_cast<std::size_t>(base) + c;
        if (t >= nodes_.size() || nodes_[t].check != s) return false;
        s = static_cast<std::int32_t>(t);
        return true;
    }
    // The value stored at node s, or kNoValue.
    std::int32_t value_at(std::int32_t s) const { return nodes_[s].value; }

    std::size_t cell_count() const { return nodes_.size(); }

private:
    struct Node {
        std::int32_t base;   // > 0: offset of the children; 0: no children; < 0 on free cells
        std::int32_t check;  // parent index; < 0 on free cells
        std::int32_t value;  // record index or kNoValue
    };

    bool is_free(std::size_t i) const { return nodes_[i].check < 0; }
    std::int32_t child(std::int32_t s, unsigned char c) const;
    std::int32_t add_child(std::int32_t s, unsigned char c);
    void grow(std::size_t min_size);
    void take_free(std::int32_t i);
    void give_free(std::int32_t i);
    std::int32_t find_base(const unsigned char* labels, std::size_t count);
    std::size_t children_of(std::int32_t s, unsigned char* labels) const;

    std::vector<Node> nodes_;
    // Free list: on a free cell, -check - 1 is the next free cell and
    // -base - 1 the previous; head_ is the first free cell or -1.
    std::int32_t head_ = -1;
};

}  // namespace morvik
