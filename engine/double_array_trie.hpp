// A double-array trie over bytes with 32-bit record indices, built by
// incremental insertion. Child of node s under byte c is node base[s] + c,
// valid when its check equals s. Free cells form a doubly linked list so
// that insertion finds room quickly.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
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

    // Replaces the contents with the given keys, which must be sorted
    // byte-wise, unique and non-empty. Much faster than storing them one by
    // one, and lays the array out so that a walk stays in nearby memory.
    void build(const std::vector<std::pair<std::string_view, std::int32_t>>& sorted_keys);

    // Calls emit(value, length) for every stored key that is a prefix of
    // `text`, shortest first. The walk stops at the first byte that no
    // stored key continues with.
    template <class Emit>
    void prefix_matches(std::string_view text, Emit&& emit) const {
        const Walker walker(*this);
        std::int32_t s = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            if (!walker.step(s, static_cast<unsigned char>(text[i]))) return;
            const std::int32_t v = walker.value_at(s);
            if (v != kNoValue) emit(v, i + 1);
        }
    }

private:
    struct Node {
        std::int32_t base;   // > 0: offset of the children; 0: no children; < 0 on free cells
                             // (the root, never a child, has check -1 so that no walk returns to it)
        std::int32_t check;  // parent index; < 0 on free cells
        std::int32_t value;  // record index or kNoValue
    };

public:
    // A read-only view for walks, held in locals so that a caller's own
    // stores cannot make the compiler reload the array on every step.
    class Walker {
    public:
        explicit Walker(const DoubleArrayTrie& t) : nodes_(t.nodes_.data()) {}
        // Moves node s (0 is the root) along byte c, if the trie continues so.
        // No bounds checks are needed: a node in use has a base of 0 (no
        // children) or one with 256 cells after it, and no cell names a leaf
        // as its parent.
        bool step(std::int32_t& s, unsigned char c) const {
            const std::size_t t = static_cast<std::size_t>(nodes_[s].base) + c;
            if (nodes_[t].check != s) return false;
            s = static_cast<std::int32_t>(t);
            return true;
        }
        // The value stored at node s, or kNoValue.
        std::int32_t value_at(std::int32_t s) const { return nodes_[s].value; }

    private:
        const Node* nodes_;
    };

    std::size_t cell_count() const { return nodes_.size(); }

private:
    bool is_free(std::size_t i) const { return nodes_[i].check < 0; }
    std::int32_t child(std::int32_t s, unsigned char c) const;
    std::int32_t add_child(std::int32_t s, unsigned char c);
    void grow(std::size_t min_size);
    void take_free(std::int32_t i);
    void give_free(std::int32_t i);
    bool fits(std::size_t q, const unsigned char* labels, std::size_t count) const;
    std::int32_t find_base(std::int32_t parent, const unsigned char* labels, std::size_t count);
    std::size_t children_of(std::int32_t s, unsigned char* labels) const;
    using KeyList = std::vector<std::pair<std::string_view, std::int32_t>>;
    void build_node(std::int32_t s, const KeyList& keys, std::size_t lo, std::size_t hi,
                    std::size_t depth);

    std::vector<Node> nodes_;
    // Free list: on a free cell, -check - 1 is the next free cell and
    // -base - 1 the previous; head_ is the first free cell or -1.
    std::int32_t head_ = -1;
    // One past the last cell in use.
    std::size_t frontier_ = 1;
    // During build(): where to start looking for room; cells before it are
    // nearly all taken.
    bool building_ = false;
    std::size_t build_scan_ = 1;
};

}  // namespace morvik
