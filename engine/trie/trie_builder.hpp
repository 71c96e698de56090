// Fills a trie's tables from sorted keys in one pass over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <span>
#include <vector>

#include "engine/trie/double_array_trie.hpp"

namespace morvik {

// The builder walks the tree of the sorted keys without making it: a node
// is the run of keys that share its characters, and its children are the
// runs within it that share one character more. How many bytes each key
// shares with the one before it, taken once, tells where the runs end, so
// that only the first key of a run is decoded. A node weighs what its keys
// weigh together. The first characters' own nodes come first in the array,
// the heaviest first; then their children, below the heaviest first
// characters first; then the others depth first, below the heaviest first
// characters first and in key order within each. The second characters of
// keys get the small ids, the heaviest first, and the other characters
// ids in the order in which they are first placed. So the nodes that most
// walks touch, and the cells where their steps mostly fail, lie close
// together near the front. (The heaviest first characters are mostly
// those with the most children too, which pack best placed first.)
class TrieBuilder {
public:
    using KeyList = std::span<const DoubleArrayTrie::KeyValue>;

    // `trie` is freshly reset; `keys` are sorted byte-wise and unique, and
    // outlive the builder, as do the `weights` by value (a value past them,
    // and every value when there are none, weighs 1).
    TrieBuilder(DoubleArrayTrie& trie, KeyList keys, std::span<const std::uint64_t> weights);

    // Fills the trie. False, having changed its tables, when a key is not
    // UTF-8: the trie must then be reset.
    bool build();

private:
    // A node of the tree of the keys: the keys [lo, hi) share its
    // characters, which end at byte `end`; its character until its parent
    // is placed, its cell after.
    struct KeySpan {
        std::uint32_t lo, hi, end;
        std::uint32_t cp_or_cell;
    };

    void share_prefixes();
    std::uint64_t weight(const KeySpan& node) const;
    void order_roots();
    void rank_labels();
    std::size_t list_children(const KeySpan& node, std::int32_t& value, KeySpan* out);
    bool list_roots();
    void reserve_root_pages();
    void place_roots();
    bool list_root_children();
    void place_root_children();
    bool place_depth_first();
    bool place_one_key(const KeySpan& node);
    void push_kids(const KeySpan* kids, std::size_t count);
    void trim();

    std::uint32_t label_of(std::uint32_t cp);
    bool fits_at_scan(const std::uint32_t* labels, std::size_t count, std::uint32_t& base);
    std::uint32_t place(std::uint32_t parent, const std::uint32_t* sorted, std::size_t count);
    void take_children(std::uint32_t parent, std::uint32_t q, const std::uint32_t* labels, std::size_t count);
    std::uint32_t own_value(std::uint32_t s, std::int32_t value);
    void place_children(std::uint32_t s, std::int32_t value, KeySpan* kids, std::size_t count);
    void place_wide_children(std::uint32_t s, std::uint32_t flags, KeySpan* kids, std::size_t count);
    std::uint32_t place_only_child(std::uint32_t s, std::int32_t value, std::uint32_t cp);

    DoubleArrayTrie& trie_;
    const DoubleArrayTrie::KeyValue* const key_at_;
    const std::uint32_t key_count_;
    // The first key that is not empty (empty keys come first and are left
    // out).
    std::uint32_t begin_ = 0;
    // shared_[i]: the leading bytes key i shares with key i - 1, for the
    // keys past begin_, and a 0 past the last.
    std::unique_ptr<std::uint32_t[]> shared_;
    const std::span<const std::uint64_t> weights_;
    // weight_sum_[i]: what the keys before key i weigh together.
    std::unique_ptr<std::uint64_t[]> weight_sum_;
    // The first characters, heaviest first (ties in key order).
    std::vector<std::uint32_t> root_order_;
    // Set when a key that is not UTF-8 is met.
    bool valid_ = true;

    // The first characters, then their children: at most one of each per
    // key (only the part written is ever touched).
    std::unique_ptr<KeySpan[]> listed_;
    KeySpan* roots_ = nullptr;
    std::size_t root_count_ = 0;
    // The children of first character r are root_kids_[child_start_[r],
    // child_start_[r + 1]); root_values_[r] the value of its own key.
    KeySpan* root_kids_ = nullptr;
    std::vector<std::int32_t> root_values_;
    std::vector<std::uint32_t> child_start_;

    // The ids of the characters below U+10000, nearly all of a dictionary's,
    // in a flat table beside the slots that keep them for the walk.
    std::unique_ptr<std::uint32_t[], void (*)(void*)> bmp_id_{nullptr, std::free};

    // For wide nodes: the ids of the children, the children by middle node,
    // one counter per middle node, the middle nodes' labels and, when the
    // ids are sorted instead of counted, where each middle node's run ends.
    std::vector<std::uint32_t> wide_ids_, wide_order_, wide_count_, labels_, run_ends_;
    std::vector<std::uint64_t> wide_sort_;

    // The depth-first walk: nodes waiting for their children, and the
    // children of the node in hand.
    std::unique_ptr<KeySpan[]> stack_;
    std::size_t top_ = 0;
    std::unique_ptr<KeySpan[]> kids_;
};

}  // namespace morvik
