// The trie's tables: insertion, the search for room that the builder
// shares, and the image.
#include "engine/trie/double_array_trie.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "engine/support/fatal.hpp"
#include "engine/trie/trie_builder.hpp"

namespace morvik {
namespace {

[[noreturn]] void trie_full() { fatal_limit("dictionary trie exceeds 2^30 cells"); }

constexpr std::size_t kMaxCells = DoubleArrayTrie::kBaseMask;

}  // namespace

DoubleArrayTrie::DoubleArrayTrie() { reset(); }

DoubleArrayTrie::DoubleArrayTrie(const DoubleArrayTrie& other)
    : pages_v_(other.pages_v_), slots_v_(other.slots_v_), cells_v_(other.cells_v_),
      values_v_(other.values_v_), pages_(other.pages_), slots_(other.slots_),
      block_count_(other.block_count_), cells_(other.cells_), cell_count_(other.cell_count_),
      values_(other.values_), bmp_runs_v_(other.bmp_runs_v_), view_(other.view_), taken_(other.taken_), ids_in_use_(other.ids_in_use_),
      frontier_(other.frontier_), scan_(other.scan_), placement_work_(other.placement_work_),
      first_child_(other.first_child_), next_sibling_(other.next_sibling_),
      children_indexed_(other.children_indexed_), key_count_(other.key_count_), counted_(other.counted_),
      used_(other.used_), built_used_(other.built_used_), compact_above_(other.compact_above_),
      used_above_(other.used_above_) {
    if (!view_) sync();
}

DoubleArrayTrie& DoubleArrayTrie::operator=(const DoubleArrayTrie& other) {
    if (this != &other) *this = DoubleArrayTrie(other);
    return *this;
}

void DoubleArrayTrie::reset() {
    view_ = false;
    pages_v_.assign(kPageCount, 0);
    slots_v_.assign(kBlockSlots, CharSlot{0, 0});
    // Cell 0 is never a node: a slot's root of 0 means "no key starts here".
    cells_v_.assign(1, Cell{0, 0});
    values_v_.assign(1, kNoValue);
    taken_.assign(1, 1);
    ids_in_use_ = 0;
    frontier_ = 1;
    scan_ = 1;
    placement_work_ = 0;
    first_child_.clear();
    next_sibling_.clear();
    children_indexed_ = false;
    key_count_ = 0;
    counted_ = false;
    sync();
    bmp_runs_v_.assign(kBmpRuns, 0);
}

void DoubleArrayTrie::index_bmp_runs() {
    bmp_runs_v_.resize(kBmpRuns);
    for (std::size_t run = 0; run < kBmpRuns; ++run) {
        std::size_t block = pages_[run >> 2];
        if (block >= block_count_) block = 0;
        bmp_runs_v_[run] = static_cast<std::uint32_t>(block * kBlockSlots + (run & 3) * 64);
    }
}

void DoubleArrayTrie::sync() {
    pages_ = pages_v_.data();
    slots_ = slots_v_.data();
    block_count_ = slots_v_.size() / kBlockSlots;
    cells_ = cells_v_.data();
    cell_count_ = cells_v_.size();
    values_ = values_v_.data();
}

void DoubleArrayTrie::fail_view() { fatal_check_failed("a trie viewed over an image does not change"); }

std::size_t DoubleArrayTrie::memory_bytes() const {
    return (pages_v_.capacity() + bmp_runs_v_.capacity()) * sizeof(std::uint32_t) +
           slots_v_.capacity() * sizeof(CharSlot) +
           cells_v_.capacity() * sizeof(Cell) + values_v_.capacity() * sizeof(std::int32_t) +
           (first_child_.capacity() + next_sibling_.capacity()) * sizeof(std::uint32_t) +
           taken_.capacity() * sizeof(std::uint64_t);
}

std::optional<std::int32_t> DoubleArrayTrie::lookup(std::string_view key) const {
    if (key.empty()) return std::nullopt;
    const Walker w(*this);
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    const std::size_t n = key.size();
    std::size_t len;
    std::uint32_t s = w.root(trie_chars::next(p, n, len));
    for (std::size_t at = len; s != 0 && at < n; at += len) {
        s = w.child(s, trie_chars::next(p + at, n - at, len));
    }
    if (s == 0 || !w.has_value(s)) return std::nullopt;
    return w.value(s);
}

std::optional<std::int32_t> DoubleArrayTrie::lookup(const CharSlot* chars, std::size_t count) const {
    if (count == 0) return std::nullopt;
    const Walker w(*this);
    std::uint32_t s = chars[0].root;
    if (s == 0 || s >= cell_count_) return std::nullopt;
    for (std::size_t k = 1; k < count; ++k) {
        if (!w.step(s, chars[k].id)) return std::nullopt;
    }
    if (!w.has_value(s)) return std::nullopt;
    return w.value(s);
}

DoubleArrayTrie::CharSlot& DoubleArrayTrie::slot_for(std::uint32_t cp) {
    std::uint32_t& block = pages_v_[cp >> 8];
    if (block == 0) {
        block = static_cast<std::uint32_t>(slots_v_.size() / kBlockSlots);
        slots_v_.resize(slots_v_.size() + kBlockSlots, CharSlot{0, 0});
        sync();
        if (cp < kBmpLimit) {
            for (std::uint32_t k = 0; k < 4; ++k) bmp_runs_v_[(cp >> 8 << 2) + k] = block * kBlockSlots + k * 64;
        }
    }
    return slots_v_[std::size_t{block} * kBlockSlots + (cp & 0xFF)];
}

void DoubleArrayTrie::grow(std::size_t min_size) {
    const std::size_t old = cells_v_.size();
    if (min_size <= old) return;
    if (min_size > kMaxCells) trie_full();
    std::size_t target = std::max(min_size, old + old / 2);
    target = std::min(target, kMaxCells);
    cells_v_.resize(target, Cell{0, kFree});
    values_v_.resize(target, kNoValue);
    taken_.resize((target >> 6) + 1, 0);
    if (children_indexed_) {
        first_child_.resize(target, 0);
        next_sibling_.resize(target, 0);
    }
    sync();
}

// A base such that base + label is free for every label (the lowest
// first, the highest last). The first child goes on one of the first
// kMaxProbes free cells at or after scan_; the bases of a whole word of
// the map are tried at once, a word of the map per label ruling out the
// bases that put that child on a taken cell.
std::uint32_t DoubleArrayTrie::find_base(const std::uint32_t* labels, std::size_t count) {
    const std::uint32_t first = labels[0];
    skip_taken_words();
    const std::size_t size = cell_count_;
    const std::uint64_t* map = taken_.data();
    const std::size_t map_words = this->map_words();
    std::size_t p = std::max<std::size_t>(scan_, first);
    if (count == 1 && (p >> 6) < map_words) {
        // One child: the first free cell, when its word has one.
        const std::uint64_t free = ~map[p >> 6] & (~std::uint64_t{0} << (p & 63));
        const std::size_t first_free = (p & ~std::size_t{63}) + static_cast<std::size_t>(std::countr_zero(free));
        if (free != 0 && first_free < size) {
            ++placement_work_;
            return static_cast<std::uint32_t>(first_free - first);
        }
    }
    std::size_t full_words = 0;
    std::size_t probes_left = kMaxProbes;
    std::uint64_t work = 0;
    std::uint32_t found = 0;
    for (;;) {
        const std::size_t w = p >> 6;
        if (w >= map_words) {
            found = static_cast<std::uint32_t>(p - first);
            break;
        }
        ++work;
        const std::uint64_t free = ~map[w] & (~std::uint64_t{0} << (p & 63));
        if (free == 0) {
            ++full_words;
            p = (w + 1) * 64;
            continue;
        }
        const std::size_t word_start = w * 64;
        const std::size_t first_free = word_start + static_cast<std::size_t>(std::countr_zero(free));
        if (first_free >= size) {
            found = static_cast<std::uint32_t>(first_free - first);
            break;
        }
        if (full_words > kMaxWords) {
            // Fewer than kMaxProbes free cells in kMaxWords * 64: not
            // searched again.
            scan_ = first_free;
            placement_work_ += work;
            return near_frontier(labels, count);
        }
        // Only the free cells below the end of the array are candidates
        // here; the cells past it are free for every child.
        std::uint64_t candidates = free;
        if (size - word_start < 64) candidates &= (std::uint64_t{1} << (size - word_start)) - 1;
        std::uint64_t fits = candidates;
        const std::size_t offset = word_start - first;
        std::size_t k = 1;
        if (((offset + labels[count - 1]) >> 6) + 1 < map_words) {
            for (; k < count && fits != 0; ++k) fits &= ~taken_map::bits_within(map, offset + labels[k]);
        } else {
            for (; k < count && fits != 0; ++k) fits &= ~taken_map::bits_at(map, map_words, offset + labels[k]);
        }
        work += k - 1;
        if (fits != 0) {
            const unsigned at = static_cast<unsigned>(std::countr_zero(fits));
            // The free cells before it were tried first.
            if (at < probes_left || taken_map::bit_count(candidates & ((std::uint64_t{1} << at) - 1)) < probes_left) {
                found = static_cast<std::uint32_t>(word_start + at - first);
                break;
            }
            placement_work_ += work;
            return near_frontier(labels, count);
        }
        const std::size_t tried = taken_map::bit_count(candidates);
        if (tried >= probes_left) {
            placement_work_ += work;
            return near_frontier(labels, count);
        }
        probes_left -= tried;
        if (candidates != free) {
            // The next free cell is the first past the array.
            found = static_cast<std::uint32_t>(word_start + std::countr_zero(free & ~candidates) - first);
            break;
        }
        p = word_start + 64;
    }
    placement_work_ += work;
    return found;
}

// Near the last cell in use most cells are free: the bases that put the
// highest child just past it, then any base that puts every child past it,
// where all cells are free.
std::uint32_t DoubleArrayTrie::near_frontier(const std::uint32_t* labels, std::size_t count) {
    const std::uint32_t first = labels[0];
    const std::uint32_t last = labels[count - 1];
    const std::size_t beyond = std::max<std::size_t>(frontier_, first) - first;
    std::size_t base = std::max<std::size_t>(frontier_, last) - last;
    base = std::max(base, std::max<std::size_t>(scan_, first) - first);
    if (base < beyond) {
        // The bases base .. base + kMaxProbes - 1, below `beyond`, at once.
        const std::size_t span = std::min<std::size_t>(kMaxProbes, beyond - base);
        std::uint64_t fits = (std::uint64_t{1} << span) - 1;
        for (std::size_t k = 0; k < count && fits != 0; ++k) {
            ++placement_work_;
            fits &= ~taken_map::bits_at(taken_.data(), taken_.size(), base + labels[k]);
        }
        if (fits != 0) return static_cast<std::uint32_t>(base + static_cast<std::size_t>(std::countr_zero(fits)));
    }
    return static_cast<std::uint32_t>(beyond);
}

// A free cell for a node without a placement constraint.
std::uint32_t DoubleArrayTrie::new_cell(std::uint32_t parent) {
    skip_taken_words();
    std::size_t words = 0;
    const std::size_t i = next_free(scan_, words);
    placement_work_ += words + 1;
    grow(i + 1);
    take(i, parent);
    ++used_;
    return static_cast<std::uint32_t>(i);
}

// The first free cell at or after p (cells past the end are free); `words`
// counts the full words of the map stepped over.
std::size_t DoubleArrayTrie::next_free(std::size_t p, std::size_t& words) const {
    std::size_t w = p >> 6;
    if (w >= taken_.size()) return p;
    std::uint64_t bits = taken_[w] | ((std::uint64_t{1} << (p & 63)) - 1);
    while (bits == ~std::uint64_t{0}) {
        ++words;
        if (++w == taken_.size()) return w * 64;
        bits = taken_[w];
    }
    return w * 64 + static_cast<std::size_t>(std::countr_one(bits));
}

void DoubleArrayTrie::store(std::string_view key, std::int32_t value) {
    if (key.empty()) return;
    if (view_) fail_view();
    if (!counted_) count_cells();
    const auto* p = reinterpret_cast<const unsigned char*>(key.data());
    const std::size_t n = key.size();
    std::size_t len;
    const std::uint32_t cp0 = trie_chars::next(p, n, len);
    std::uint32_t s = slot_for(cp0).root;
    if (s == 0) {
        s = new_cell(0);
        slot_for(cp0).root = s;
    }
    for (std::size_t at = len; at < n; at += len) {
        const std::uint32_t id = label_for(trie_chars::next(p + at, n - at, len));
        if (cells_v_[s].base_flag & kWide) {
            s = child_or_new(s, high_label(id));
            s = child_or_new(s, low_label(id));
        } else {
            s = child_or_new(s, id);
        }
    }
    key_count_ += !(cells_v_[s].base_flag & kHasValue);
    cells_v_[s].base_flag |= kHasValue;
    values_v_[s] = value;
    if (cell_count_ > compact_above_ + (used_ - built_used_) || used_ > used_above_) compact();
}

void DoubleArrayTrie::count_cells() {
    used_ = 0;
    for (const std::uint64_t word : taken_) used_ += taken_map::bit_count(word);
    built_used_ = used_;
    compact_above_ = std::max(2 * cell_count_, kMinCompactCells);
    used_above_ = std::max(2 * used_, kMinCompactCells);
    counted_ = true;
}

namespace {

// The bytes of a character, first at the top: characters in this order
// start keys in byte order, except where a lone byte is followed by
// continuation bytes.
std::uint32_t byte_order(std::uint32_t cp) {
    std::string bytes;
    trie_chars::append(bytes, cp);
    std::uint32_t key = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        key = key << 8 | (k < bytes.size() ? static_cast<unsigned char>(bytes[k]) : 0u);
    }
    return key;
}

}  // namespace

// Builds the tables again from the keys they hold, found by a walk over
// every node: ids name characters and labels name ids, so the walk turns
// labels back into bytes. It takes the children of each node in byte
// order, which lists the keys sorted as the builder needs them.
void DoubleArrayTrie::compact() {
    struct Child {
        std::uint32_t order;
        std::uint32_t cp;
        std::uint32_t node;
        bool operator<(const Child& o) const { return order > o.order; }  // the last first
    };
    std::vector<std::uint32_t> char_of(std::size_t{ids_in_use_} + 1, 0);
    std::vector<Child> kids;
    for (std::size_t page = 0; page < kPageCount; ++page) {
        const std::size_t block = pages_v_[page];
        if (block == 0) continue;
        for (std::size_t k = 0; k < kBlockSlots; ++k) {
            const CharSlot& slot = slots_v_[block * kBlockSlots + k];
            const auto cp = static_cast<std::uint32_t>(page << 8 | k);
            if (slot.id != 0) char_of[slot.id] = cp;
            if (slot.root != 0) kids.push_back({byte_order(cp), cp, slot.root});
        }
    }
    std::vector<std::uint32_t> order_of(char_of.size());
    for (std::size_t id = 1; id < char_of.size(); ++id) order_of[id] = byte_order(char_of[id]);
    if (!children_indexed_) index_children();
    // Every key's bytes end to end, and where each one ends.
    std::string bytes;
    std::vector<std::pair<std::size_t, std::int32_t>> ends;
    ends.reserve(key_count_);
    // Nodes still to visit: the character each stands for, below a node
    // whose key bytes are the first `depth` of `path`.
    struct Visit {
        std::uint32_t node;
        std::uint32_t cp;
        std::size_t depth;
    };
    std::vector<Visit> stack;
    const auto push_kids = [&](std::size_t depth) {
        std::sort(kids.begin(), kids.end());
        for (const Child& c : kids) stack.push_back({c.node, c.cp, depth});
        kids.clear();
    };
    push_kids(0);
    std::string path;
    while (!stack.empty()) {
        const Visit v = stack.back();
        stack.pop_back();
        path.resize(v.depth);
        trie_chars::append(path, v.cp);
        const std::uint32_t base_flag = cells_v_[v.node].base_flag;
        if (base_flag & kHasValue) {
            bytes += path;
            ends.emplace_back(bytes.size(), values_v_[v.node]);
        }
        const std::uint32_t base = base_flag & kBaseMask;
        for (std::uint32_t c = first_child_[v.node]; c != 0; c = next_sibling_[c]) {
            if (!(base_flag & kWide)) {
                const std::uint32_t id = c - base;
                kids.push_back({order_of[id], char_of[id], c});
                continue;
            }
            // A middle node: the high bits of its children's ids.
            const std::uint32_t high = (c - base - 1) << kLowBits;
            const std::uint32_t middle_base = cells_v_[c].base_flag & kBaseMask;
            for (std::uint32_t g = first_child_[c]; g != 0; g = next_sibling_[g]) {
                const std::uint32_t id = high | (g - middle_base - 1);
                kids.push_back({order_of[id], char_of[id], g});
            }
        }
        push_kids(path.size());
    }
    std::vector<KeyValue> keys;
    keys.reserve(ends.size());
    std::size_t from = 0;
    for (const auto& [end, value] : ends) {
        keys.emplace_back(std::string_view(bytes).substr(from, end - from), value);
        from = end;
    }
    if (!std::is_sorted(keys.begin(), keys.end())) std::sort(keys.begin(), keys.end());
    const std::uint64_t work = placement_work_;
    // The old tables go before the new ones are made.
    *this = DoubleArrayTrie();
    build(keys);
    placement_work_ += work;
}

std::uint32_t DoubleArrayTrie::child_or_new(std::uint32_t s, std::uint32_t label) {
    // Only the children of s name it as their parent.
    const std::size_t t = std::size_t{cells_v_[s].base_flag & kBaseMask} + label;
    if (t < cells_v_.size() && cells_v_[t].check == s) return static_cast<std::uint32_t>(t);
    return add_child(s, label);
}

// Lists the children of every node, which moving a node's children needs.
void DoubleArrayTrie::index_children() {
    first_child_.assign(cells_v_.size(), 0);
    next_sibling_.assign(cells_v_.size(), 0);
    for (std::size_t t = cells_v_.size(); t-- > 1;) {
        const std::uint32_t parent = cells_v_[t].check;
        if (parent == kFree || parent == 0) continue;
        next_sibling_[t] = first_child_[parent];
        first_child_[parent] = static_cast<std::uint32_t>(t);
    }
    children_indexed_ = true;
}

// Adds the child of s under `id`, which s does not have yet. When its cell
// is taken, s's children move to a base with room for all of them: the
// work is that of one placement plus the children and grandchildren moved.
std::uint32_t DoubleArrayTrie::add_child(std::uint32_t s, std::uint32_t id) {
    // (`id` is the label: below a wide node, a high or a low label.)
    if (!children_indexed_) index_children();
    const std::uint32_t flag = cells_v_[s].base_flag & ~kBaseMask;
    const std::uint32_t old_base = cells_v_[s].base_flag & kBaseMask;
    const std::size_t t = std::size_t{old_base} + id;
    if (first_child_[s] != 0 && !used(t)) return take_child(s, t);
    std::vector<std::uint32_t> labels;
    for (std::uint32_t c = first_child_[s]; c != 0; c = next_sibling_[c]) labels.push_back(c - old_base);
    labels.push_back(id);
    std::sort(labels.begin(), labels.end());
    const std::uint32_t parent = cells_v_[s].check;
    const bool middle = parent != 0 && (cells_v_[parent].base_flag & kWide) != 0;
    if (!(flag & kWide) && !middle && labels.size() >= kWideChildren) return widen(s, labels, id);
    if (first_child_[s] != 0) {
        // The cell is a child of another node; when that one has fewer
        // children, moving them moves fewer nodes and frees fewer cells.
        const std::uint32_t owner = cells_v_[t].check;
        if (owner != 0 && owner != s && has_fewer_children(owner, labels.size() - 1)) {
            return take_child(move_children(owner, s), t);
        }
    }
    const std::uint32_t q = find_base(labels.data(), labels.size());
    grow(std::size_t{q} + labels.back() + 1);
    cells_v_[s].base_flag = q | flag;
    ++used_;
    return adopt(s, old_base, labels, id, q);
}

// Gives s the free cell t as a new child.
std::uint32_t DoubleArrayTrie::take_child(std::uint32_t s, std::size_t t) {
    grow(t + 1);
    take(t, s);
    ++used_;
    next_sibling_[t] = first_child_[s];
    first_child_[s] = static_cast<std::uint32_t>(t);
    return static_cast<std::uint32_t>(t);
}

bool DoubleArrayTrie::has_fewer_children(std::uint32_t s, std::size_t count) const {
    std::size_t n = 0;
    for (std::uint32_t c = first_child_[s]; c != 0 && n < count; c = next_sibling_[c]) ++n;
    return n < count;
}

// Moves the children of node p to a base with room for all of them, and
// returns the cell of node s after the move, which may be one of them.
std::uint32_t DoubleArrayTrie::move_children(std::uint32_t p, std::uint32_t s) {
    const std::uint32_t old_base = cells_v_[p].base_flag & kBaseMask;
    std::vector<std::uint32_t> labels;
    for (std::uint32_t c = first_child_[p]; c != 0; c = next_sibling_[c]) labels.push_back(c - old_base);
    std::sort(labels.begin(), labels.end());
    const bool s_moves = cells_v_[s].check == p;
    const std::uint32_t q = find_base(labels.data(), labels.size());
    grow(std::size_t{q} + labels.back() + 1);
    cells_v_[p].base_flag = q | (cells_v_[p].base_flag & ~kBaseMask);
    adopt(p, old_base, labels, 0, q);  // no label is 0: none is new
    return s_moves ? q + (s - old_base) : s;
}

// Places the children of s with these labels at base q: the one labelled
// `fresh` is new, the others move there from old_base. Returns the new
// child's cell.
std::uint32_t DoubleArrayTrie::adopt(std::uint32_t s, std::uint32_t old_base,
                                     const std::vector<std::uint32_t>& labels, std::uint32_t fresh,
                                     std::uint32_t q) {
    std::uint32_t chain = 0;
    for (std::size_t k = labels.size(); k-- > 0;) {
        const std::size_t to = std::size_t{q} + labels[k];
        take(to, s);
        if (labels[k] == fresh) {
            first_child_[to] = 0;
        } else {
            move_node(std::size_t{old_base} + labels[k], to);
        }
        next_sibling_[to] = chain;
        chain = static_cast<std::uint32_t>(to);
    }
    first_child_[s] = chain;
    return q + fresh;
}

// Moves the node at `from` to the taken cell `to`, keeping its parent.
void DoubleArrayTrie::move_node(std::size_t from, std::size_t to) {
    cells_v_[to].base_flag = cells_v_[from].base_flag;
    values_v_[to] = values_v_[from];
    first_child_[to] = first_child_[from];
    // Its children now name it as their parent.
    for (std::uint32_t g = first_child_[from]; g != 0; g = next_sibling_[g]) {
        cells_v_[g].check = static_cast<std::uint32_t>(to);
        ++placement_work_;
    }
    ++placement_work_;
    cells_v_[from] = Cell{0, kFree};
    taken_[from >> 6] &= ~(std::uint64_t{1} << (from & 63));
    values_v_[from] = kNoValue;
    first_child_[from] = 0;
    next_sibling_[from] = 0;
}

// Node s, which has children with the ids `ids` (ascending, `fresh` among
// them new), becomes wide: its children move below middle nodes. Nodes
// that grow this way never hold more than kWideChildren children in one
// block, so no insertion moves more than that many nodes, each with its
// own children (at most 2^kLowBits below a middle node, or the middle
// nodes of a wide one).
std::uint32_t DoubleArrayTrie::widen(std::uint32_t s, const std::vector<std::uint32_t>& ids,
                                     std::uint32_t fresh) {
    const std::uint32_t flag = cells_v_[s].base_flag & kHasValue;
    const std::uint32_t old_base = cells_v_[s].base_flag & kBaseMask;
    std::vector<std::uint32_t> highs;
    for (std::uint32_t id : ids) {
        if (highs.empty() || highs.back() != high_label(id)) highs.push_back(high_label(id));
    }
    const std::uint32_t q = find_base(highs.data(), highs.size());
    grow(std::size_t{q} + highs.back() + 1);
    std::uint32_t chain = 0;
    for (std::size_t k = highs.size(); k-- > 0;) {
        const std::size_t m = std::size_t{q} + highs[k];
        take(m, s);
        first_child_[m] = 0;
        next_sibling_[m] = chain;
        chain = static_cast<std::uint32_t>(m);
    }
    first_child_[s] = chain;
    used_ += highs.size() + 1;
    cells_v_[s].base_flag = flag | kWide | q;
    std::uint32_t fresh_cell = 0;
    std::vector<std::uint32_t> lows;
    for (std::size_t k = 0; k < ids.size();) {
        const std::uint32_t h = high_label(ids[k]);
        const std::uint32_t m = q + h;
        lows.clear();
        std::size_t end = k;
        for (; end < ids.size() && high_label(ids[end]) == h; ++end) lows.push_back(low_label(ids[end]));
        const std::uint32_t q2 = find_base(lows.data(), lows.size());
        grow(std::size_t{q2} + lows.back() + 1);
        cells_v_[m].base_flag = q2;
        std::uint32_t middle_chain = 0;
        for (std::size_t j = end; j-- > k;) {
            const std::size_t to = std::size_t{q2} + low_label(ids[j]);
            take(to, m);
            if (ids[j] == fresh) {
                first_child_[to] = 0;
                fresh_cell = static_cast<std::uint32_t>(to);
            } else {
                move_node(std::size_t{old_base} + ids[j], to);
            }
            next_sibling_[to] = middle_chain;
            middle_chain = static_cast<std::uint32_t>(to);
        }
        first_child_[m] = middle_chain;
        k = end;
    }
    return fresh_cell;
}

void DoubleArrayTrie::build(std::span<const KeyValue> sorted_keys, std::span<const std::uint64_t> weights) {
    reset();
    if (TrieBuilder(*this, sorted_keys, weights).build()) {
        // Unique and sorted: only the first key can be empty.
        key_count_ = sorted_keys.size() - (!sorted_keys.empty() && sorted_keys.front().first.empty());
    } else {
        // Bytes that are not UTF-8 may split one character's keys into runs
        // that are not adjacent; such keys go in one by one, with no build
        // on the way (it would meet the same bytes).
        reset();
        count_cells();
        compact_above_ = used_above_ = kMaxCells;
        for (const auto& [key, value] : sorted_keys) store(key, value);
        counted_ = false;
    }
}

namespace {

constexpr std::size_t kHeaderWords = 4;

// Appends `count` 32-bit words stored at `words` as little-endian bytes.
void append_words(std::string& out, const void* words, std::size_t count) {
    const char* bytes_in = static_cast<const char*>(words);
    if constexpr (std::endian::native == std::endian::little) {
        out.append(bytes_in, count * sizeof(std::uint32_t));
    } else {
        for (std::size_t i = 0; i < count; ++i) {
            std::uint32_t w;
            std::memcpy(&w, bytes_in + i * 4, 4);
            const char bytes[4] = {static_cast<char>(w & 0xFF), static_cast<char>((w >> 8) & 0xFF),
                                   static_cast<char>((w >> 16) & 0xFF), static_cast<char>(w >> 24)};
            out.append(bytes, 4);
        }
    }
}

}  // namespace

void DoubleArrayTrie::append_image(std::string& out) const {
    static_assert(sizeof(CharSlot) == 8 && sizeof(Cell) == 8);
    const std::uint32_t header[kHeaderWords] = {kImageVersion, static_cast<std::uint32_t>(block_count_),
                                                static_cast<std::uint32_t>(cell_count_), ids_in_use_};
    out.reserve(out.size() + (kHeaderWords + kPageCount + block_count_ * kBlockSlots * 2 +
                              cell_count_ * 3) * 4);
    append_words(out, header, kHeaderWords);
    append_words(out, pages_, kPageCount);
    append_words(out, slots_, block_count_ * kBlockSlots * 2);
    append_words(out, cells_, cell_count_ * 2);
    append_words(out, values_, cell_count_);
}

std::optional<DoubleArrayTrie> DoubleArrayTrie::view_image(std::span<const std::byte> bytes,
                                                           std::string& error) {
    if constexpr (std::endian::native != std::endian::little) {
        error = "trie images can only be viewed on little-endian machines";
        return std::nullopt;
    }
    if (reinterpret_cast<std::uintptr_t>(bytes.data()) % alignof(std::uint32_t) != 0) {
        error = "trie image is not aligned to 4 bytes";
        return std::nullopt;
    }
    if (bytes.size() < kHeaderWords * 4) {
        error = "trie image is shorter than its header";
        return std::nullopt;
    }
    const auto* words = reinterpret_cast<const std::uint32_t*>(bytes.data());
    if (words[0] != kImageVersion) {
        error = "trie image has layout version " + std::to_string(words[0]) + ", expected " +
                std::to_string(kImageVersion);
        return std::nullopt;
    }
    const std::uint64_t blocks = words[1], cells = words[2];
    if (blocks == 0 || cells == 0 || cells > kMaxCells) {
        error = "trie image has no id block or no cell";
        return std::nullopt;
    }
    const std::uint64_t expected =
        (kHeaderWords + kPageCount + blocks * kBlockSlots * 2 + cells * 3) * 4;
    if (bytes.size() != expected) {
        error = "trie image has " + std::to_string(bytes.size()) + " bytes, its header says " +
                std::to_string(expected);
        return std::nullopt;
    }
    DoubleArrayTrie t;
    t.pages_v_ = {};
    t.slots_v_ = {};
    t.cells_v_ = {};
    t.values_v_ = {};
    t.view_ = true;
    t.ids_in_use_ = words[3];
    const std::uint32_t* at = words + kHeaderWords;
    t.pages_ = at;
    at += kPageCount;
    t.slots_ = reinterpret_cast<const CharSlot*>(at);
    t.block_count_ = blocks;
    at += blocks * kBlockSlots * 2;
    t.cells_ = reinterpret_cast<const Cell*>(at);
    t.cell_count_ = cells;
    at += cells * 2;
    t.values_ = reinterpret_cast<const std::int32_t*>(at);
    t.frontier_ = t.scan_ = cells;
    t.index_bmp_runs();
    return t;
}

}  // namespace morvik
