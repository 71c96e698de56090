#include "engine/double_array_trie.hpp"

#include <algorithm>

#include "engine/fatal.hpp"

namespace morvik {
namespace {

[[noreturn]] void trie_full() { fatal_limit("dictionary trie exceeds 2^31 cells"); }

constexpr std::size_t kMaxCells = 0x7FFFFFFF;
// Free cells tried per search before room is made at the end of the array;
// keeps insertion fast when the array is densely packed.
constexpr int kMaxProbes = 512;
// How far after a parent its children are first looked for.
constexpr std::size_t kNearParent = 16;

}  // namespace

DoubleArrayTrie::DoubleArrayTrie() {
    nodes_.push_back({0, -1, kNoValue});  // the root
    grow(1024);
}

std::int32_t DoubleArrayTrie::child(std::int32_t s, unsigned char c) const {
    const std::int32_t base = nodes_[s].base;
    if (base <= 0) return -1;
    const std::size_t t = static_cast<std::size_t>(base) + c;
    if (t >= nodes_.size() || nodes_[t].check != s) return -1;
    return static_cast<std::int32_t>(t);
}

std::optional<std::int32_t> DoubleArrayTrie::lookup(std::string_view key) const {
    if (key.empty()) return std::nullopt;
    std::int32_t s = 0;
    for (unsigned char c : key) {
        s = child(s, c);
        if (s < 0) return std::nullopt;
    }
    const std::int32_t v = nodes_[s].value;
    if (v == kNoValue) return std::nullopt;
    return v;
}

void DoubleArrayTrie::store(std::string_view key, std::int32_t value) {
    if (key.empty()) return;
    std::int32_t s = 0;
    for (unsigned char c : key) {
        const std::int32_t t = child(s, c);
        s = t >= 0 ? t : add_child(s, c);
    }
    nodes_[s].value = value;
}

void DoubleArrayTrie::grow(std::size_t min_size) {
    std::size_t old = nodes_.size();
    if (min_size <= old) return;
    std::size_t target = old + old / 2;
    if (target < min_size) target = min_size;
    if (target < 1024) target = 1024;
    if (target > kMaxCells) target = kMaxCells;
    if (min_size > target) trie_full();
    nodes_.resize(target);
    // Append the new cells to the free list in ascending order.
    std::int32_t tail = -1;
    if (head_ >= 0) tail = -nodes_[head_].base - 1;  // the list is circular: head's prev is the tail
    for (std::size_t i = old; i < target; ++i) {
        const auto cell = static_cast<std::int32_t>(i);
        nodes_[i].value = kNoValue;
        if (head_ < 0) {
            head_ = cell;
            nodes_[i].base = -cell - 1;
            nodes_[i].check = -cell - 1;
        } else {
            nodes_[i].base = -tail - 1;       // prev = tail
            nodes_[i].check = -head_ - 1;     // next = head
            nodes_[tail].check = -cell - 1;   // tail.next = cell
            nodes_[head_].base = -cell - 1;   // head.prev = cell
        }
        tail = cell;
    }
}

void DoubleArrayTrie::take_free(std::int32_t i) {
    const std::int32_t next = -nodes_[i].check - 1;
    const std::int32_t prev = -nodes_[i].base - 1;
    if (next == i) {
        head_ = -1;
    } else {
        nodes_[prev].check = -next - 1;
        nodes_[next].base = -prev - 1;
        if (head_ == i) head_ = next;
    }
    nodes_[i] = {0, 0, kNoValue};
    if (static_cast<std::size_t>(i) >= frontier_) frontier_ = static_cast<std::size_t>(i) + 1;
}

void DoubleArrayTrie::give_free(std::int32_t i) {
    nodes_[i].value = kNoValue;
    if (head_ < 0) {
        head_ = i;
        nodes_[i].base = -i - 1;
        nodes_[i].check = -i - 1;
        return;
    }
    const std::int32_t tail = -nodes_[head_].base - 1;
    nodes_[i].base = -tail - 1;
    nodes_[i].check = -head_ - 1;
    nodes_[tail].check = -i - 1;
    nodes_[head_].base = -i - 1;
    head_ = i;  // reuse recently freed cells first
}

bool DoubleArrayTrie::fits(std::size_t q, const unsigned char* labels, std::size_t count) const {
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t t = q + labels[k];
        if (t < nodes_.size() && !is_free(t)) return false;
    }
    return true;
}

// A base q >= 1 such that q + label is free (or beyond the end) for every
// label; `labels` is sorted ascending.
std::int32_t DoubleArrayTrie::find_base(std::int32_t parent, const unsigned char* labels,
                                        std::size_t count) {
    const std::size_t first = labels[0];
    // Children placed right after their parent share its cache lines, so a
    // walk down the trie touches fewer of them.
    for (std::size_t p = static_cast<std::size_t>(parent) + 1;
         p <= static_cast<std::size_t>(parent) + kNearParent; ++p) {
        if (p > first && fits(p - first, labels, count)) return static_cast<std::int32_t>(p - first);
    }
    if (building_) {
        // First fit from build_scan_, which moves past stretches that are full.
        std::size_t taken = 0, seen = 0;
        for (std::size_t p = std::max(build_scan_, first + 1);; ++p) {
            if (p >= nodes_.size()) return static_cast<std::int32_t>(p - first);
            ++seen;
            if (!is_free(p)) {
                if (++taken * 20 >= seen * 19 && seen >= 64) {
                    build_scan_ = p;
                    seen = taken = 0;
                }
                continue;
            }
            if (fits(p - first, labels, count)) return static_cast<std::int32_t>(p - first);
        }
    }
    if (head_ >= 0) {
        std::int32_t f = head_;
        for (int probes = 0; probes < kMaxProbes; ++probes) {
            if (static_cast<std::size_t>(f) > first && fits(f - first, labels, count)) {
                return static_cast<std::int32_t>(f - first);
            }
            f = -nodes_[f].check - 1;
            if (f == head_) break;
        }
    }
    // Room after the last cell in use.
    return static_cast<std::int32_t>(std::max(frontier_, first + 1) - first);
}

std::size_t DoubleArrayTrie::children_of(std::int32_t s, unsigned char* labels) const {
    std::size_t count = 0;
    const std::int32_t base = nodes_[s].base;
    if (base <= 0) return 0;
    for (int c = 0; c < 256; ++c) {
        const std::size_t t = static_cast<std::size_t>(base) + c;
        if (t >= nodes_.size()) break;
        if (nodes_[t].check == s && t != 0) labels[count++] = static_cast<unsigned char>(c);
    }
    return count;
}

std::int32_t DoubleArrayTrie::add_child(std::int32_t s, unsigned char c) {
    const std::int32_t base = nodes_[s].base;
    if (base > 0) {
        const std::size_t t = static_cast<std::size_t>(base) + c;
        if (is_free(t)) {
            take_free(static_cast<std::int32_t>(t));
            nodes_[t].check = s;
            return static_cast<std::int32_t>(t);
        }
    }
    // Relocate s's children (if any) together with the new label.
    unsigned char labels[257];
    const std::size_t old_count = children_of(s, labels);
    std::size_t count = 0;
    unsigned char merged[257];
    bool placed = false;
    for (std::size_t k = 0; k < old_count; ++k) {
        if (!placed && c < labels[k]) {
            merged[count++] = c;
            placed = true;
        }
        merged[count++] = labels[k];
    }
    if (!placed) merged[count++] = c;

    const std::int32_t q = find_base(s, merged, count);
    grow(static_cast<std::size_t>(q) + 256);
    for (std::size_t k = 0; k < old_count; ++k) {
        const auto from = static_cast<std::int32_t>(base + labels[k]);
        const auto to = static_cast<std::int32_t>(q + labels[k]);
        take_free(to);
        nodes_[to] = {nodes_[from].base, s, nodes_[from].value};
        // The moved node's children now name it as their parent.
        unsigned char grand[257];
        const std::size_t g = children_of(from, grand);
        for (std::size_t j = 0; j < g; ++j) nodes_[nodes_[from].base + grand[j]].check = to;
        give_free(from);
    }
    nodes_[s].base = q;
    const auto t = static_cast<std::int32_t>(q + c);
    take_free(t);
    nodes_[t].check = s;
    return t;
}

}  // namespace morvik

namespace morvik {

void DoubleArrayTrie::build(const KeyList& sorted_keys) {
    nodes_.clear();
    head_ = -1;
    nodes_.push_back({0, -1, kNoValue});
    frontier_ = 1;
    grow(std::max<std::size_t>(1024, sorted_keys.size() * 4));
    building_ = true;
    build_scan_ = 1;
    if (!sorted_keys.empty()) build_node(0, sorted_keys, 0, sorted_keys.size(), 0);
    building_ = false;
}

// Node s stands for the common prefix (of length depth) of keys[lo, hi).
// The nodes below it are placed depth first, children in label order, from
// a stack of pending nodes rather than by recursion: a key is as deep as it
// is long, and a dictionary word of a few thousand bytes would otherwise
// exhaust the caller's stack.
void DoubleArrayTrie::build_node(std::int32_t s, const KeyList& keys, std::size_t lo,
                                 std::size_t hi, std::size_t depth) {
    struct Pending {
        std::int32_t s;
        std::size_t lo, hi, depth;
    };
    std::vector<Pending> pending{{s, lo, hi, depth}};
    while (!pending.empty()) {
        Pending n = pending.back();
        pending.pop_back();
        if (keys[n.lo].first.size() == n.depth) {
            nodes_[n.s].value = keys[n.lo].second;  // sorted: the prefix itself comes first
            ++n.lo;
        }
        if (n.lo == n.hi) continue;
        unsigned char labels[256] = {};
        std::size_t group_start[257];
        std::size_t count = 0;
        for (std::size_t i = n.lo; i < n.hi; ++i) {
            const auto c = static_cast<unsigned char>(keys[i].first[n.depth]);
            if (count == 0 || labels[count - 1] != c) {
                labels[count] = c;
                group_start[count] = i;
                ++count;
            }
        }
        group_start[count] = n.hi;
        const std::int32_t q = find_base(n.s, labels, count);
        grow(static_cast<std::size_t>(q) + 256);
        nodes_[n.s].base = q;
        for (std::size_t k = 0; k < count; ++k) {
            const std::int32_t t = q + labels[k];
            take_free(t);
            nodes_[t].check = n.s;
        }
        // Pushed last to first, so that the first child is placed next.
        for (std::size_t k = count; k-- > 0;) {
            pending.push_back({q + labels[k], group_start[k], group_start[k + 1], n.depth + 1});
        }
    }
}

}  // namespace morvik
