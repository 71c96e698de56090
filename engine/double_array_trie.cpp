#include "engine/double_array_trie.hpp"

#include <cstdio>
#include <cstdlib>

namespace morvik {
namespace {

[[noreturn]] void trie_full() {
    std::fputs("fatal: dictionary trie exceeds 2^31 cells\n", stderr);
    std::abort();
}

constexpr std::size_t kMaxCells = 0x7FFFFFFF;
// Free cells tried per search before room is made at the end of the array;
// keeps insertion fast when the array is densely packed.
constexpr int kMaxProbes = 512;

}  // namespace

DoubleArrayTrie::DoubleArrayTrie() {
    nodes_.push_back({0, 0, kNoValue});  // the root, its own parent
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

// A base q >= 1 such that q + label is free (or beyond the end) for every
// label. `labels` is sorted ascending.
std::int32_t DoubleArrayTrie::find_base(const unsigned char* labels, std::size_t count) {
    if (head_ >= 0) {
        std::int32_t f = head_;
        for (int probes = 0; probes < kMaxProbes; ++probes) {
            const std::int64_t q = static_cast<std::int64_t>(f) - labels[0];
            if (q >= 1) {
                bool fits = true;
                for (std::size_t k = 1; k < count && fits; ++k) {
                    const std::size_t t = static_cast<std::size_t>(q) + labels[k];
                    fits = t >= nodes_.size() || is_free(t);
                }
                if (fits) return static_cast<std::int32_t>(q);
            }
            f = -nodes_[f].check - 1;
            if (f == head_) break;
        }
    }
    // Room at the end of the array.
    std::size_t q = nodes_.size();
    if (q < static_cast<std::size_t>(labels[0]) + 1) q = labels[0] + 1;
    q -= labels[0];
    if (q + 256 > kMaxCells) trie_full();
    return static_cast<std::int32_t>(q);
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

    const std::int32_t q = find_base(merged, count);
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
