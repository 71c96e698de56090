// The trie's tables: building from sorted keys, insertion, and the image.
#include "engine/double_array_trie.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/fatal.hpp"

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
      values_(other.values_), view_(other.view_), taken_(other.taken_), ids_in_use_(other.ids_in_use_),
      frontier_(other.frontier_), scan_(other.scan_), placement_work_(other.placement_work_),
      first_child_(other.first_child_), next_sibling_(other.next_sibling_),
      children_indexed_(other.children_indexed_) {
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
    sync();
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
    return pages_v_.capacity() * sizeof(std::uint32_t) + slots_v_.capacity() * sizeof(CharSlot) +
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

DoubleArrayTrie::CharSlot& DoubleArrayTrie::slot_for(std::uint32_t cp) {
    std::uint32_t& block = pages_v_[cp >> 8];
    if (block == 0) {
        block = static_cast<std::uint32_t>(slots_v_.size() / kBlockSlots);
        slots_v_.resize(slots_v_.size() + kBlockSlots, CharSlot{0, 0});
        sync();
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

// The base find_base would give when the children fit in the first word
// of the map it searches, a word below the end of the array whose bases
// put every child inside the map, as most nodes do: tried without the
// bookkeeping of the search. False when they do not.
inline bool DoubleArrayTrie::fits_at_scan(const std::uint32_t* labels, std::size_t count, std::uint32_t& base) {
    skip_taken_words();
    const std::uint32_t first = labels[0];
    const std::size_t p = std::max<std::size_t>(scan_, first);
    const std::size_t word_start = p & ~std::size_t{63};
    const std::size_t offset = word_start - first;
    const std::uint64_t* map = taken_.data();
    if (word_start + 64 > cell_count_ || ((offset + labels[count - 1]) >> 6) + 1 >= map_words()) return false;
    const std::uint64_t free = ~map[p >> 6] & (~std::uint64_t{0} << (p & 63));
    std::uint64_t fits = free;
    std::size_t k = 1;
    for (; k < count && fits != 0; ++k) fits &= ~taken_map::bits_within(map, offset + labels[k]);
    if (fits == 0) return false;
    const unsigned at = static_cast<unsigned>(std::countr_zero(fits));
    // The free cells before it were tried first.
    if (at >= kMaxProbes && taken_map::bit_count(free & ((std::uint64_t{1} << at) - 1)) >= kMaxProbes) return false;
    placement_work_ += k;
    base = static_cast<std::uint32_t>(offset + at);
    return true;
}

// A base such that base + label is free for every label (ascending).
// The first child goes on one of the first kMaxProbes free cells at or
// after scan_; the bases of a whole word of the map are tried at once, a
// word of the map per label ruling out the bases that put that child on a
// taken cell.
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
    cells_v_[s].base_flag |= kHasValue;
    values_v_[s] = value;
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
    if (first_child_[s] != 0 && !used(std::size_t{old_base} + id)) {
        const std::size_t t = std::size_t{old_base} + id;
        grow(t + 1);
        take(t, s);
        next_sibling_[t] = first_child_[s];
        first_child_[s] = static_cast<std::uint32_t>(t);
        return static_cast<std::uint32_t>(t);
    }
    std::vector<std::uint32_t> labels;
    for (std::uint32_t c = first_child_[s]; c != 0; c = next_sibling_[c]) labels.push_back(c - old_base);
    labels.push_back(id);
    std::sort(labels.begin(), labels.end());
    const std::uint32_t parent = cells_v_[s].check;
    const bool middle = parent != 0 && (cells_v_[parent].base_flag & kWide) != 0;
    if (!(flag & kWide) && !middle && labels.size() >= kWideChildren) return widen(s, labels, id);
    const std::uint32_t q = find_base(labels.data(), labels.size());
    grow(std::size_t{q} + labels.back() + 1);
    cells_v_[s].base_flag = q | flag;
    return adopt(s, old_base, labels, id, q);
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

}  // namespace morvik

namespace morvik {

void DoubleArrayTrie::build(KeyList sorted_keys) {
    reset();
    if (build_valid(sorted_keys)) return;
    // Bytes that are not UTF-8 may split one character's keys into runs
    // that are not adjacent; such keys go in one by one.
    reset();
    for (const auto& [key, value] : sorted_keys) store(key, value);
}

namespace {

// The first byte at which two words loaded from memory differ (d = x ^ y,
// not 0).
template <class Word>
inline std::size_t first_difference(Word d) {
    const int bit = std::endian::native == std::endian::little ? std::countr_zero(d) : std::countl_zero(d);
    return static_cast<std::size_t>(bit / 8);
}

template <class Word>
inline Word load(const char* p) {
    Word w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

// How many leading bytes a and b share. The bytes past a multiple of the
// word size are compared as one word that ends at the last byte,
// overlapping bytes already known to be equal.
std::size_t common_prefix(std::string_view a, std::string_view b) {
    const std::size_t n = std::min(a.size(), b.size());
    const char* const pa = a.data();
    const char* const pb = b.data();
    if (n >= 8) {
        std::size_t same = 0;
        for (; same + 8 <= n; same += 8) {
            const std::uint64_t d = load<std::uint64_t>(pa + same) ^ load<std::uint64_t>(pb + same);
            if (d != 0) return same + first_difference(d);
        }
        if (same == n) return n;
        const std::uint64_t d = load<std::uint64_t>(pa + n - 8) ^ load<std::uint64_t>(pb + n - 8);
        return d != 0 ? n - 8 + first_difference(d) : n;
    }
    if (n >= 4) {
        const std::uint32_t head = load<std::uint32_t>(pa) ^ load<std::uint32_t>(pb);
        if (head != 0) return first_difference(head);
        const std::uint32_t tail = load<std::uint32_t>(pa + n - 4) ^ load<std::uint32_t>(pb + n - 4);
        return tail != 0 ? n - 4 + first_difference(tail) : n;
    }
    std::size_t same = 0;
    while (same < n && pa[same] == pb[same]) ++same;
    return same;
}

// Entry (b0 << 8 | b1) holds the bits that the bytes b0, b1 give a
// character when they start a well-formed three-byte sequence (b0 a
// three-byte lead, b1 a continuation byte, not overlong, not a
// surrogate), else 0: well-formed ones are at least U+0800. Only the rows
// of the lead bytes are ever read.
constexpr auto kThreeByteStarts = [] {
    std::array<std::uint16_t, 256 * 256> table{};
    for (std::uint32_t lead = 0xE0; lead < 0xF0; ++lead) {
        for (std::uint32_t b = 0x80; b < 0xC0; ++b) {
            const std::uint32_t bits = (lead & 0x0F) << 12 | (b & 0x3F) << 6;
            if (bits >= 0x800 && (bits < 0xD800 || bits > 0xDFFF)) table[lead << 8 | b] = static_cast<std::uint16_t>(bits);
        }
    }
    return table;
}();

// The character of a well-formed three-byte sequence at p (most of a
// Chinese dictionary), else 0.
inline std::uint32_t three_byte_char(const unsigned char* p, std::size_t n) {
    if (n < 3) return 0;
    const std::uint32_t start = kThreeByteStarts[std::uint32_t{p[0]} << 8 | p[1]];
    // A continuation byte is below 0x40 once its top bit flips.
    const std::uint32_t c2 = p[2] ^ 0x80u;
    return start != 0 && c2 < 0x40 ? start | c2 : 0;
}

// The character at byte `at` of `key` and its length; at least
// kLoneByteBase when the byte there starts no UTF-8 sequence.
inline std::uint32_t char_at(std::string_view key, std::size_t at, std::size_t& len) {
    const auto* p = reinterpret_cast<const unsigned char*>(key.data()) + at;
    const std::size_t n = key.size() - at;
    const std::uint32_t cp = three_byte_char(p, n);
    if (cp != 0) {
        len = 3;
        return cp;
    }
    return trie_chars::next(p, n, len);
}

}  // namespace

// The builder walks the tree of the sorted keys without making it: a node
// is the run of keys that share its characters, and its children are the
// runs within it that share one character more. How many bytes each key
// shares with the one before it, taken once, tells where the runs end, so
// that only the first key of a run is decoded. It places the children of
// every node: those of the first characters with the most children first,
// then the others depth first, in key order. Ids go to characters in the
// order in which they are first placed, so that the characters below the
// big first characters, the most common ones, get the small ids.
bool DoubleArrayTrie::build_valid(KeyList keys) {
    const auto key_count = static_cast<std::uint32_t>(keys.size());
    std::uint32_t begin = 0;
    while (begin < key_count && keys[begin].first.empty()) ++begin;
    // shared[i]: the leading bytes keys[i] shares with keys[i - 1] (only
    // the entries past `begin` are read). The key after the keys of a node
    // shares less than the node's characters with the one before it, so the
    // runs of a node's children end there without a test of the node's end;
    // the last run of all ends at the 0 after the keys.
    const auto shared = std::make_unique_for_overwrite<std::uint32_t[]>(key_count + 1);
    if (begin < key_count) {
        std::string_view before = keys[begin].first;
        for (std::uint32_t i = begin + 1; i < key_count; ++i) {
            const std::string_view key = keys[i].first;
            shared[i] = static_cast<std::uint32_t>(common_prefix(before, key));
            before = key;
        }
    }
    shared[key_count] = 0;
    const std::uint32_t* const shared_at = shared.get();
    const auto* const key_at = keys.data();
    bool valid = true;
    // Writes the children of `node` to `out` (room for one per key of the
    // node), each with its character, and returns how many there are; the
    // value of a key that ends at the node goes to `value`. A child that
    // is the last character of its one key is a leaf: its span is empty.
    auto list_children = [&](const KeySpan& node, std::int32_t& value, KeySpan* out) {
        std::uint32_t i = node.lo;
        const std::uint32_t end = node.end;
        const std::uint32_t hi = node.hi;
        value = kNoValue;
        // Keys are unique: at most one ends here, and it comes first (a
        // repeated key would give its last value, and no child of length 0).
        while (i < hi && key_at[i].first.size() == end) value = key_at[i++].second;
        KeySpan* const first = out;
        while (i < hi) {
            std::size_t len;
            const std::uint32_t cp = char_at(key_at[i].first, end, len);
            if (cp >= trie_chars::kLoneByteBase) valid = false;
            const std::uint32_t child_end = end + static_cast<std::uint32_t>(len);
            std::uint32_t j = i + 1;
            while (shared_at[j] >= child_end) ++j;
            const bool leaf = j == i + 1 && key_at[i].first.size() == child_end;
            // Field by field: built as one 16-byte value it took more.
            out->lo = i;
            out->hi = leaf ? i : j;
            out->end = child_end;
            out->cp_or_cell = cp;
            ++out;
            i = j;
        }
        return static_cast<std::size_t>(out - first);
    };
    // The first characters, then their children: at most one of each per
    // key (only the part written is ever touched).
    const auto listed = std::make_unique_for_overwrite<KeySpan[]>(2 * std::size_t{key_count - begin} + 1);
    KeySpan* const roots = listed.get();
    std::int32_t unused;
    const std::size_t root_count = list_children(KeySpan{begin, key_count, 0, 0}, unused, roots);
    if (!valid) return false;
    // A first character is a node of its own, leaf or not.
    for (std::size_t r = 0; r < root_count; ++r) roots[r].hi = std::max(roots[r].hi, roots[r].lo + 1);

    grow(keys.size() * 2 + 1024);
    // Room in the id map for the pages of the first characters (in code
    // point order), which are most pages of any dictionary: the map then
    // grows without moving.
    std::size_t root_pages = 0;
    for (std::size_t r = 0; r < root_count; ++r) {
        root_pages += r == 0 || (roots[r].cp_or_cell >> 8) != (roots[r - 1].cp_or_cell >> 8);
    }
    slots_v_.reserve(slots_v_.size() + root_pages * kBlockSlots);
    // A span's character is read when its parent is placed, and then
    // replaced by the node's cell. The first characters' nodes take the
    // cells from 1 on, the first free ones (the array has room for one per
    // key).
    for (std::size_t r = 0; r < root_count; ++r) {
        const auto s = static_cast<std::uint32_t>(r + 1);
        take(s, 0);
        slot_for(roots[r].cp_or_cell).root = s;
        roots[r].cp_or_cell = s;
    }
    // The ids of the characters below U+10000 (nearly all of a dictionary's)
    // in a flat table, beside the slots that keep them for the walk. Taken
    // zeroed from the allocator: only the pages of the characters in use
    // are ever touched.
    const std::unique_ptr<std::uint32_t[], void (*)(void*)> bmp_ids(
        static_cast<std::uint32_t*>(std::calloc(0x10000, sizeof(std::uint32_t))), std::free);
    if (!bmp_ids) throw std::bad_alloc();
    std::uint32_t* const bmp_id = bmp_ids.get();
    auto label_of = [&](std::uint32_t cp) {
        if (cp < 0x10000) {
            std::uint32_t& id = bmp_id[cp];
            if (id == 0) id = label_for(cp);
            return id;
        }
        return label_for(cp);
    };
    // Takes the cells base + label of the children of `parent` (the
    // highest label last), as take() would: cells the builder has not
    // taken still hold the base 0 that grow() gave them.
    auto take_children = [&](std::uint32_t parent, std::uint32_t q, const std::uint32_t* labels, std::size_t count) {
        const std::size_t end = std::size_t{q} + labels[count - 1] + 1;
        if (end > cell_count_) grow(end);
        Cell* const cells = cells_v_.data();
        std::uint64_t* const map = taken_.data();
        for (std::size_t k = 0; k < count; ++k) {
            const std::size_t i = std::size_t{q} + labels[k];
            cells[i].check = parent;
            map[i >> 6] |= std::uint64_t{1} << (i & 63);
        }
        frontier_ = std::max(frontier_, end);
    };
    // Finds room for the children of `parent` with these labels (ascending)
    // and takes their cells.
    auto place = [&](std::uint32_t parent, const std::uint32_t* sorted, std::size_t count) {
        std::uint32_t q;
        if (!fits_at_scan(sorted, count, q)) q = find_base(sorted, count);
        take_children(parent, q, sorted, count);
        return q;
    };
    // Labels for `place`: the search for room only needs the lowest label
    // first and the highest last; the others may come in any order.
    auto lowest_first_highest_last = [](std::uint32_t* labels, std::size_t count) {
        std::size_t low = 0, high = 0;
        for (std::size_t k = 1; k < count; ++k) {
            if (labels[k] < labels[low]) low = k;
            if (labels[k] > labels[high]) high = k;
        }
        std::swap(labels[0], labels[low]);
        if (high == 0) high = low;  // moved by the swap
        std::swap(labels[count - 1], labels[high]);
    };
    // For wide nodes: the ids of the children, the children by middle node,
    // and one counter per middle node.
    std::vector<std::uint32_t> wide_ids, wide_order, wide_count, labels, run_ends;
    std::vector<std::uint64_t> wide_sort;
    // Places the children kids[0, count) of the node at cell s, which
    // holds `value`, and sets their cells.
    auto place_children = [&](std::uint32_t s, std::int32_t value, KeySpan* kids, std::size_t count) {
        std::uint32_t flags = 0;
        if (value != kNoValue) {
            flags = kHasValue;
            values_v_[s] = value;
        }
        if (count == 0) {
            cells_v_[s].base_flag = flags;
            return;
        }
        if (count < kWideChildren) {
            // Few children: their labels in an array on the stack.
            std::uint32_t own[kWideChildren];
            for (std::size_t k = 0; k < count; ++k) own[k] = label_of(kids[k].cp_or_cell);
            std::uint32_t arranged[kWideChildren];
            std::copy(own, own + count, arranged);
            lowest_first_highest_last(arranged, count);
            const std::uint32_t q = place(s, arranged, count);
            cells_v_[s].base_flag = flags | q;
            for (std::size_t k = 0; k < count; ++k) kids[k].cp_or_cell = q + own[k];
            return;
        }
        // Middle nodes by the high bits of the ids (in id order), then
        // their children by the low bits: the children counted into their
        // middle nodes.
        wide_ids.resize(count);
        wide_order.resize(count);
        std::uint32_t top = 0;
        for (std::size_t k = 0; k < count; ++k) {
            wide_ids[k] = label_of(kids[k].cp_or_cell);
            top = std::max(top, wide_ids[k]);
        }
        const std::uint32_t highs = high_label(top) + 1;
        labels.clear();
        run_ends.clear();
        const bool counted = highs <= 2 * count + 64;
        if (counted) {
            wide_count.assign(highs + 1, 0);
            for (std::size_t k = 0; k < count; ++k) ++wide_count[high_label(wide_ids[k]) + 1];
            for (std::uint32_t h = 1; h < highs; ++h) {
                if (wide_count[h + 1] != 0) labels.push_back(h);
                wide_count[h + 1] += wide_count[h];
            }
            for (std::size_t k = 0; k < count; ++k) {
                wide_order[wide_count[high_label(wide_ids[k])]++] = static_cast<std::uint32_t>(k);
            }
        } else {
            // Ids too sparse to count over: sorted.
            wide_sort.resize(count);
            for (std::size_t k = 0; k < count; ++k) wide_sort[k] = std::uint64_t{wide_ids[k]} << 32 | k;
            std::sort(wide_sort.begin(), wide_sort.end());
            for (std::size_t k = 0; k < count; ++k) {
                wide_order[k] = static_cast<std::uint32_t>(wide_sort[k]);
                const std::uint32_t h = high_label(static_cast<std::uint32_t>(wide_sort[k] >> 32));
                if (labels.empty() || labels.back() != h) {
                    if (!labels.empty()) run_ends.push_back(static_cast<std::uint32_t>(k));
                    labels.push_back(h);
                }
            }
            run_ends.push_back(static_cast<std::uint32_t>(count));
        }
        // The children of middle node h = labels[i] end at wide_count[h]
        // when counted, else at run_ends[i].
        const std::uint32_t q = place(s, labels.data(), labels.size());
        cells_v_[s].base_flag = flags | kWide | q;
        std::uint32_t lows[1u << kLowBits];
        std::uint32_t arranged[1u << kLowBits];
        std::uint32_t run_start = 0;
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const std::uint32_t h = labels[i];
            const std::uint32_t* const run = wide_order.data() + run_start;
            const std::uint32_t run_end = counted ? wide_count[h] : run_ends[i];
            const std::uint32_t run_size = run_end - run_start;
            for (std::uint32_t a = 0; a < run_size; ++a) lows[a] = low_label(wide_ids[run[a]]);
            std::copy(lows, lows + run_size, arranged);
            lowest_first_highest_last(arranged, run_size);
            const std::uint32_t middle = q + h;
            const std::uint32_t q2 = place(middle, arranged, run_size);
            cells_v_[middle].base_flag = q2;
            for (std::uint32_t a = 0; a < run_size; ++a) kids[run[a]].cp_or_cell = q2 + lows[a];
            run_start = run_end;
        }
    };
    // Places the one child of the node at cell s: on the first free cell
    // when its word of the map has one, as find_base would choose.
    // Returns the child's cell.
    auto place_only_child = [&](std::uint32_t s, std::int32_t value, std::uint32_t cp) {
        const std::uint32_t label = label_of(cp);
        skip_taken_words();
        const std::size_t p = std::max<std::size_t>(scan_, label);
        const std::size_t w = p >> 6;
        const std::uint64_t free = w < map_words() ? ~taken_[w] & (~std::uint64_t{0} << (p & 63)) : 0;
        const std::size_t first_free = (p & ~std::size_t{63}) + static_cast<std::size_t>(std::countr_zero(free));
        if (free == 0 || first_free >= cell_count_) {
            KeySpan kid{0, 0, 0, cp};
            place_children(s, value, &kid, 1);
            return kid.cp_or_cell;
        }
        ++placement_work_;
        take(first_free, s);
        std::uint32_t flags = 0;
        if (value != kNoValue) {
            flags = kHasValue;
            values_v_[s] = value;
        }
        cells_v_[s].base_flag = flags | static_cast<std::uint32_t>(first_free - label);
        return static_cast<std::uint32_t>(first_free);
    };
    // The children of every first character, root_kids[child_start[r], child_start[r + 1]).
    KeySpan* const root_kids = roots + root_count;
    std::vector<std::int32_t> root_values(root_count);
    std::vector<std::uint32_t> child_start(root_count + 1, 0);
    for (std::size_t r = 0; r < root_count; ++r) {
        child_start[r + 1] = child_start[r] +
                             static_cast<std::uint32_t>(list_children(roots[r], root_values[r], root_kids + child_start[r]));
    }
    if (!valid) return false;
    // Nodes with many children far apart in the id space cannot share
    // cells with each other: placing them first, while the array is empty,
    // packs them end to end, and the small nodes placed after them fill
    // the holes between their children.
    // Counted, not sorted, into that order (ties in key order): a first
    // character has at most as many children as there are keys.
    {
        auto children = [&](std::size_t r) { return child_start[r + 1] - child_start[r]; };
        std::uint32_t most = 0;
        for (std::size_t r = 0; r < root_count; ++r) most = std::max(most, children(r));
        // at[most - c]: where the next root with c children goes.
        std::vector<std::uint32_t> at(std::size_t{most} + 2, 0);
        for (std::size_t r = 0; r < root_count; ++r) ++at[most - children(r) + 1];
        for (std::size_t b = 1; b < at.size(); ++b) at[b] += at[b - 1];
        std::vector<std::uint32_t> by_size(root_count);
        for (std::size_t r = 0; r < root_count; ++r) by_size[at[most - children(r)]++] = static_cast<std::uint32_t>(r);
        for (const std::uint32_t r : by_size) {
            place_children(roots[r].cp_or_cell, root_values[r], root_kids + child_start[r], children(r));
        }
    }
    // The rest depth first, in key order: a node is taken from the top of
    // the stack, its children placed and put on the stack, the first on
    // top. A key's last character is a leaf, whose cell is complete as
    // soon as it is known: it never goes on the stack.
    // The nodes on the stack lie below one first character and hold keys
    // of their own, so it never holds more nodes than the first character
    // with the most keys has keys; nor has any node below it more children.
    std::uint32_t most_keys = 0;
    for (std::size_t r = 0; r < root_count; ++r) most_keys = std::max(most_keys, roots[r].hi - roots[r].lo);
    const auto stack = std::make_unique_for_overwrite<KeySpan[]>(std::size_t{most_keys} + 1);
    std::size_t top = 0;
    auto push_kids = [&](const KeySpan* kids, std::size_t count) {
        for (std::size_t k = count; k-- > 0;) {
            const KeySpan& kid = kids[k];
            if (kid.hi == kid.lo) {
                values_v_[kid.cp_or_cell] = key_at[kid.lo].second;
                cells_v_[kid.cp_or_cell].base_flag = kHasValue;
            } else {
                stack[top++] = kid;
            }
        }
    };
    // The children of the node in hand.
    const auto kids = std::make_unique_for_overwrite<KeySpan[]>(std::size_t{most_keys} + 1);
    for (std::size_t r = 0; r < root_count; ++r) {
        push_kids(root_kids + child_start[r], child_start[r + 1] - child_start[r]);
        while (top != 0) {
            const KeySpan node = stack[--top];
            std::uint32_t s = node.cp_or_cell;
            if (node.hi - node.lo == 1) {
                // One key: a chain of nodes with one child each, down to its
                // last character.
                const std::string_view key = key_at[node.lo].first;
                for (std::size_t end = node.end;;) {
                    if (key.size() == end) {
                        values_v_[s] = key_at[node.lo].second;
                        cells_v_[s].base_flag = kHasValue;
                        break;
                    }
                    std::size_t len;
                    const std::uint32_t cp = char_at(key, end, len);
                    if (cp >= trie_chars::kLoneByteBase) return false;
                    s = place_only_child(s, kNoValue, cp);
                    end += len;
                }
                continue;
            }
            std::int32_t value;
            const std::size_t count = list_children(node, value, kids.get());
            if (!valid) return false;
            if (count == 1) {
                kids[0].cp_or_cell = place_only_child(s, value, kids[0].cp_or_cell);
            } else {
                place_children(s, value, kids.get(), count);
            }
            push_kids(kids.get(), count);
        }
    }
    // The free cells past the last node are dropped (their room is kept:
    // the first estimate is close, and copying costs more than it frees).
    cells_v_.resize(frontier_);
    values_v_.resize(frontier_);
    taken_.resize((frontier_ >> 6) + 1);
    sync();
    return true;
}

}  // namespace morvik

namespace morvik {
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
    return t;
}

}  // namespace morvik
