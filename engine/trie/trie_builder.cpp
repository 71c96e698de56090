#include "engine/trie/trie_builder.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

namespace morvik {
namespace {

using Cell = DoubleArrayTrie::Cell;

constexpr std::size_t kWideChildren = DoubleArrayTrie::kWideChildren;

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

// Labels for place(): the search for room only needs the lowest label
// first and the highest last; the others may come in any order.
void lowest_first_highest_last(std::uint32_t* labels, std::size_t count) {
    std::size_t low = 0, high = 0;
    for (std::size_t k = 1; k < count; ++k) {
        if (labels[k] < labels[low]) low = k;
        if (labels[k] > labels[high]) high = k;
    }
    std::swap(labels[0], labels[low]);
    if (high == 0) high = low;  // moved by the swap
    std::swap(labels[count - 1], labels[high]);
}

}  // namespace

TrieBuilder::TrieBuilder(DoubleArrayTrie& trie, KeyList keys, std::span<const std::uint64_t> weights)
    : trie_(trie), key_at_(keys.data()), key_count_(static_cast<std::uint32_t>(keys.size())), weights_(weights) {}

bool TrieBuilder::build() {
    share_prefixes();
    if (!list_roots()) return false;
    trie_.grow(std::size_t{key_count_} * 2 + 1024);
    reserve_root_pages();
    order_roots();
    place_roots();
    // Taken zeroed from the allocator: only the pages of the characters in
    // use are ever touched.
    bmp_id_.reset(static_cast<std::uint32_t*>(std::calloc(0x10000, sizeof(std::uint32_t))));
    if (!bmp_id_) throw std::bad_alloc();
    if (!list_root_children()) return false;
    rank_labels();
    place_root_children();
    if (!place_depth_first()) return false;
    trim();
    return true;
}

// The key after the keys of a node shares less than the node's characters
// with the one before it, so the runs of a node's children end there
// without a test of the node's end; the last run of all ends at the 0
// after the keys.
void TrieBuilder::share_prefixes() {
    while (begin_ < key_count_ && key_at_[begin_].first.empty()) ++begin_;
    shared_ = std::make_unique_for_overwrite<std::uint32_t[]>(std::size_t{key_count_} + 1);
    shared_[key_count_] = 0;
    if (begin_ == key_count_) return;
    // Each key's weight is capped so that no sum of them overflows. The
    // empty keys before begin_ weigh nothing.
    const bool weighed = !weights_.empty();
    const std::uint64_t* const weights = weights_.data();
    const std::size_t weight_count = weights_.size();
    const auto weight_of = [&](std::uint32_t i) -> std::uint64_t {
        const auto value = static_cast<std::uint32_t>(key_at_[i].second);
        return value < weight_count ? std::min<std::uint64_t>(weights[value], 0xFFFFFFFFu) : 1;
    };
    std::uint64_t sum = 0;
    if (weighed) {
        weight_sum_ = std::make_unique_for_overwrite<std::uint64_t[]>(std::size_t{key_count_} + 1);
        std::fill_n(weight_sum_.get(), begin_ + 1, 0);
        sum = weight_of(begin_);
    }
    std::string_view before = key_at_[begin_].first;
    for (std::uint32_t i = begin_ + 1; i < key_count_; ++i) {
        const std::string_view key = key_at_[i].first;
        shared_[i] = static_cast<std::uint32_t>(common_prefix(before, key));
        before = key;
        if (weighed) {
            weight_sum_[i] = sum;
            sum += weight_of(i);
        }
    }
    if (weighed) weight_sum_[key_count_] = sum;
}

// A leaf's span is empty: it holds the one key at lo.
inline std::uint64_t TrieBuilder::weight(const KeySpan& node) const {
    const std::uint32_t hi = std::max(node.hi, node.lo + 1);
    return weight_sum_ ? weight_sum_[hi] - weight_sum_[node.lo] : hi - node.lo;
}

// Heaviest first; ties, and nodes that weigh nothing, in key order.
template <class Weigh>
static void heaviest_first(std::vector<std::uint32_t>& items, Weigh&& weigh) {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> keyed(items.size());
    for (std::size_t k = 0; k < items.size(); ++k) keyed[k] = {~weigh(items[k]), static_cast<std::uint32_t>(k)};
    std::sort(keyed.begin(), keyed.end());
    std::vector<std::uint32_t> sorted(items.size());
    for (std::size_t k = 0; k < keyed.size(); ++k) sorted[k] = items[keyed[k].second];
    items = std::move(sorted);
}

void TrieBuilder::order_roots() {
    root_order_.resize(root_count_);
    for (std::size_t r = 0; r < root_count_; ++r) root_order_[r] = static_cast<std::uint32_t>(r);
    heaviest_first(root_order_, [&](std::uint32_t r) { return weight(roots_[r]); });
}

// The ids of the second characters of keys, by what the nodes they label
// weigh together: a step from a node mostly takes a common character, and
// lands within the node's own children when that character's id is small.
// Characters past U+FFFF are rare, and take their ids when first placed.
void TrieBuilder::rank_labels() {
    // What the nodes of each character weigh; bmp_id_ marks the characters
    // met until their ids replace the marks. Taken zeroed from the
    // allocator: only the pages of the characters in use are ever written.
    const std::unique_ptr<std::uint64_t[], void (*)(void*)> weighs(
        static_cast<std::uint64_t*>(std::calloc(0x10000, sizeof(std::uint64_t))), std::free);
    if (!weighs) throw std::bad_alloc();
    const KeySpan* const end = root_kids_ + child_start_[root_count_];
    for (const KeySpan* kid = root_kids_; kid != end; ++kid) {
        const std::uint32_t cp = kid->cp_or_cell;
        if (cp < 0x10000) {
            weighs[cp] += weight(*kid);
            bmp_id_[cp] = 1;
        }
    }
    std::vector<std::pair<std::uint64_t, std::uint32_t>> ranked;
    for (std::uint32_t cp = 0; cp < 0x10000; ++cp) {
        if (bmp_id_[cp] != 0) ranked.emplace_back(~weighs[cp], cp);
    }
    std::sort(ranked.begin(), ranked.end());
    for (const auto& [unused, cp] : ranked) bmp_id_[cp] = trie_.label_for(cp);
}

// Writes the children of `node` to `out` (room for one per key of the
// node), each with its character, and returns how many there are; the
// value of a key that ends at the node goes to `value`. A child that is
// the last character of its one key is a leaf: its span is empty.
inline std::size_t TrieBuilder::list_children(const KeySpan& node, std::int32_t& value, KeySpan* out) {
    const DoubleArrayTrie::KeyValue* const key_at = key_at_;
    const std::uint32_t* const shared_at = shared_.get();
    std::uint32_t i = node.lo;
    const std::uint32_t end = node.end;
    const std::uint32_t hi = node.hi;
    value = DoubleArrayTrie::kNoValue;
    // Keys are unique: at most one ends here, and it comes first (a
    // repeated key would give its last value, and no child of length 0).
    while (i < hi && key_at[i].first.size() == end) value = key_at[i++].second;
    KeySpan* const first = out;
    while (i < hi) {
        std::size_t len;
        const std::uint32_t cp = char_at(key_at[i].first, end, len);
        if (cp >= trie_chars::kLoneByteBase) valid_ = false;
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
}

bool TrieBuilder::list_roots() {
    listed_ = std::make_unique_for_overwrite<KeySpan[]>(2 * std::size_t{key_count_ - begin_} + 1);
    roots_ = listed_.get();
    std::int32_t unused;
    root_count_ = list_children(KeySpan{begin_, key_count_, 0, 0}, unused, roots_);
    if (!valid_) return false;
    // A first character is a node of its own, leaf or not.
    for (std::size_t r = 0; r < root_count_; ++r) roots_[r].hi = std::max(roots_[r].hi, roots_[r].lo + 1);
    return true;
}

// Room in the id map for the pages of the first characters (in code point
// order), which are most pages of any dictionary: the map then grows
// without moving.
void TrieBuilder::reserve_root_pages() {
    std::size_t root_pages = 0;
    for (std::size_t r = 0; r < root_count_; ++r) {
        root_pages += r == 0 || (roots_[r].cp_or_cell >> 8) != (roots_[r - 1].cp_or_cell >> 8);
    }
    trie_.slots_v_.reserve(trie_.slots_v_.size() + root_pages * DoubleArrayTrie::kBlockSlots);
}

// A span's character is read when its parent is placed, and then replaced
// by the node's cell. The first characters' nodes take the cells from 1 on,
// the first free ones (the array has room for one per key), the heaviest
// first: every walk starts on one of them.
void TrieBuilder::place_roots() {
    for (std::size_t k = 0; k < root_count_; ++k) {
        const std::uint32_t r = root_order_[k];
        const auto s = static_cast<std::uint32_t>(k + 1);
        trie_.take(s, 0);
        trie_.slot_for(roots_[r].cp_or_cell).root = s;
        roots_[r].cp_or_cell = s;
    }
}

bool TrieBuilder::list_root_children() {
    root_kids_ = roots_ + root_count_;
    root_values_.resize(root_count_);
    child_start_.assign(root_count_ + 1, 0);
    for (std::size_t r = 0; r < root_count_; ++r) {
        const std::size_t count = list_children(roots_[r], root_values_[r], root_kids_ + child_start_[r]);
        child_start_[r + 1] = child_start_[r] + static_cast<std::uint32_t>(count);
    }
    return valid_;
}

// The first characters' children, below the heaviest first characters
// first: most of the steps that the walks take from them, and the cells
// where their steps fail, then lie near the front.
void TrieBuilder::place_root_children() {
    for (const std::uint32_t r : root_order_) {
        place_children(roots_[r].cp_or_cell, root_values_[r], root_kids_ + child_start_[r],
                       child_start_[r + 1] - child_start_[r]);
    }
}

// The rest depth first, below the heaviest first characters first and in
// key order below each: a node is taken from the top of the stack, its
// children placed and put on the stack, the first on top. The nodes on the
// stack lie below one first character and hold keys of their own, so it
// never holds more nodes than the first character with the most keys has
// keys; nor has any node below it more children.
bool TrieBuilder::place_depth_first() {
    std::uint32_t most_keys = 0;
    for (std::size_t r = 0; r < root_count_; ++r) most_keys = std::max(most_keys, roots_[r].hi - roots_[r].lo);
    stack_ = std::make_unique_for_overwrite<KeySpan[]>(std::size_t{most_keys} + 1);
    kids_ = std::make_unique_for_overwrite<KeySpan[]>(std::size_t{most_keys} + 1);
    KeySpan* const kids = kids_.get();
    for (const std::uint32_t r : root_order_) {
        push_kids(root_kids_ + child_start_[r], child_start_[r + 1] - child_start_[r]);
        while (top_ != 0) {
            const KeySpan node = stack_[--top_];
            if (node.hi - node.lo == 1) {
                if (!place_one_key(node)) return false;
                continue;
            }
            std::int32_t value;
            const std::size_t count = list_children(node, value, kids);
            if (!valid_) return false;
            if (count == 1) {
                kids[0].cp_or_cell = place_only_child(node.cp_or_cell, value, kids[0].cp_or_cell);
            } else {
                place_children(node.cp_or_cell, value, kids, count);
            }
            push_kids(kids, count);
        }
    }
    return true;
}

// A node that holds one key: a chain of nodes with one child each, down to
// its last character. False when the key is not UTF-8.
inline bool TrieBuilder::place_one_key(const KeySpan& node) {
    const std::string_view key = key_at_[node.lo].first;
    std::uint32_t s = node.cp_or_cell;
    for (std::size_t end = node.end;;) {
        if (key.size() == end) {
            trie_.values_v_[s] = key_at_[node.lo].second;
            trie_.cells_v_[s].base_flag = DoubleArrayTrie::kHasValue;
            return true;
        }
        std::size_t len;
        const std::uint32_t cp = char_at(key, end, len);
        if (cp >= trie_chars::kLoneByteBase) return false;
        s = place_only_child(s, DoubleArrayTrie::kNoValue, cp);
        end += len;
    }
}

// A key's last character is a leaf, whose cell is complete as soon as it
// is known: it never goes on the stack.
inline void TrieBuilder::push_kids(const KeySpan* kids, std::size_t count) {
    for (std::size_t k = count; k-- > 0;) {
        const KeySpan& kid = kids[k];
        if (kid.hi == kid.lo) {
            trie_.values_v_[kid.cp_or_cell] = key_at_[kid.lo].second;
            trie_.cells_v_[kid.cp_or_cell].base_flag = DoubleArrayTrie::kHasValue;
        } else {
            stack_[top_++] = kid;
        }
    }
}

// The free cells past the last node are dropped (their room is kept: the
// first estimate is close, and copying costs more than it frees).
void TrieBuilder::trim() {
    trie_.cells_v_.resize(trie_.frontier_);
    trie_.values_v_.resize(trie_.frontier_);
    trie_.taken_.resize((trie_.frontier_ >> 6) + 1);
    trie_.sync();
}

inline std::uint32_t TrieBuilder::label_of(std::uint32_t cp) {
    if (cp < 0x10000) {
        std::uint32_t& id = bmp_id_[cp];
        if (id == 0) id = trie_.label_for(cp);
        return id;
    }
    return trie_.label_for(cp);
}

// The base find_base would give when the children fit in the first word
// of the map it searches, a word below the end of the array whose bases
// put every child inside the map, as most nodes do: tried without the
// bookkeeping of the search. False when they do not.
inline bool TrieBuilder::fits_at_scan(const std::uint32_t* labels, std::size_t count, std::uint32_t& base) {
    trie_.skip_taken_words();
    const std::uint32_t first = labels[0];
    const std::size_t p = std::max<std::size_t>(trie_.scan_, first);
    const std::size_t word_start = p & ~std::size_t{63};
    const std::size_t offset = word_start - first;
    const std::uint64_t* map = trie_.taken_.data();
    if (word_start + 64 > trie_.cell_count_ || ((offset + labels[count - 1]) >> 6) + 1 >= trie_.map_words()) {
        return false;
    }
    const std::uint64_t free = ~map[p >> 6] & (~std::uint64_t{0} << (p & 63));
    std::uint64_t fits = free;
    std::size_t k = 1;
    for (; k < count && fits != 0; ++k) fits &= ~taken_map::bits_within(map, offset + labels[k]);
    if (fits == 0) return false;
    const unsigned at = static_cast<unsigned>(std::countr_zero(fits));
    // The free cells before it were tried first.
    constexpr unsigned probes = DoubleArrayTrie::kMaxProbes;
    if (at >= probes && taken_map::bit_count(free & ((std::uint64_t{1} << at) - 1)) >= probes) return false;
    trie_.placement_work_ += k;
    base = static_cast<std::uint32_t>(offset + at);
    return true;
}

// Finds room for the children of `parent` with these labels (the lowest
// first, the highest last) and takes their cells.
inline std::uint32_t TrieBuilder::place(std::uint32_t parent, const std::uint32_t* sorted, std::size_t count) {
    std::uint32_t q;
    if (!fits_at_scan(sorted, count, q)) q = trie_.find_base(sorted, count);
    take_children(parent, q, sorted, count);
    return q;
}

// Takes the cells base + label of the children of `parent` (the highest
// label last), as take() would: cells the builder has not taken still hold
// the base 0 that grow() gave them.
inline void TrieBuilder::take_children(std::uint32_t parent, std::uint32_t q, const std::uint32_t* labels,
                                std::size_t count) {
    const std::size_t end = std::size_t{q} + labels[count - 1] + 1;
    if (end > trie_.cell_count_) trie_.grow(end);
    Cell* const cells = trie_.cells_v_.data();
    std::uint64_t* const map = trie_.taken_.data();
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t i = std::size_t{q} + labels[k];
        cells[i].check = parent;
        map[i >> 6] |= std::uint64_t{1} << (i & 63);
    }
    trie_.frontier_ = std::max(trie_.frontier_, end);
}

// Gives the node at cell s its value, if it has one; returns the flags of
// its cell.
inline std::uint32_t TrieBuilder::own_value(std::uint32_t s, std::int32_t value) {
    if (value == DoubleArrayTrie::kNoValue) return 0;
    trie_.values_v_[s] = value;
    return DoubleArrayTrie::kHasValue;
}

// Places the children kids[0, count) of the node at cell s, which holds
// `value`, and sets their cells.
void TrieBuilder::place_children(std::uint32_t s, std::int32_t value, KeySpan* kids, std::size_t count) {
    const std::uint32_t flags = own_value(s, value);
    if (count == 0) {
        trie_.cells_v_[s].base_flag = flags;
        return;
    }
    if (count >= kWideChildren) {
        place_wide_children(s, flags, kids, count);
        return;
    }
    // Few children: their labels in an array on the stack.
    std::uint32_t own[kWideChildren];
    for (std::size_t k = 0; k < count; ++k) own[k] = label_of(kids[k].cp_or_cell);
    std::uint32_t arranged[kWideChildren];
    std::copy(own, own + count, arranged);
    lowest_first_highest_last(arranged, count);
    const std::uint32_t q = place(s, arranged, count);
    trie_.cells_v_[s].base_flag = flags | q;
    for (std::size_t k = 0; k < count; ++k) kids[k].cp_or_cell = q + own[k];
}

// Middle nodes by the high bits of the ids (in id order), then their
// children by the low bits: the children counted into their middle nodes,
// or sorted when the ids are too sparse to count over.
void TrieBuilder::place_wide_children(std::uint32_t s, std::uint32_t flags, KeySpan* kids, std::size_t count) {
    using T = DoubleArrayTrie;
    wide_ids_.resize(count);
    wide_order_.resize(count);
    std::uint32_t top = 0;
    for (std::size_t k = 0; k < count; ++k) {
        wide_ids_[k] = label_of(kids[k].cp_or_cell);
        top = std::max(top, wide_ids_[k]);
    }
    const std::uint32_t highs = T::high_label(top) + 1;
    labels_.clear();
    run_ends_.clear();
    const bool counted = highs <= 2 * count + 64;
    if (counted) {
        wide_count_.assign(highs + 1, 0);
        for (std::size_t k = 0; k < count; ++k) ++wide_count_[T::high_label(wide_ids_[k]) + 1];
        for (std::uint32_t h = 1; h < highs; ++h) {
            if (wide_count_[h + 1] != 0) labels_.push_back(h);
            wide_count_[h + 1] += wide_count_[h];
        }
        for (std::size_t k = 0; k < count; ++k) {
            wide_order_[wide_count_[T::high_label(wide_ids_[k])]++] = static_cast<std::uint32_t>(k);
        }
    } else {
        wide_sort_.resize(count);
        for (std::size_t k = 0; k < count; ++k) wide_sort_[k] = std::uint64_t{wide_ids_[k]} << 32 | k;
        std::sort(wide_sort_.begin(), wide_sort_.end());
        for (std::size_t k = 0; k < count; ++k) {
            wide_order_[k] = static_cast<std::uint32_t>(wide_sort_[k]);
            const std::uint32_t h = T::high_label(static_cast<std::uint32_t>(wide_sort_[k] >> 32));
            if (labels_.empty() || labels_.back() != h) {
                if (!labels_.empty()) run_ends_.push_back(static_cast<std::uint32_t>(k));
                labels_.push_back(h);
            }
        }
        run_ends_.push_back(static_cast<std::uint32_t>(count));
    }
    // The children of middle node h = labels_[i] end at wide_count_[h] when
    // counted, else at run_ends_[i].
    const std::uint32_t q = place(s, labels_.data(), labels_.size());
    trie_.cells_v_[s].base_flag = flags | T::kWide | q;
    std::uint32_t lows[1u << T::kLowBits];
    std::uint32_t arranged[1u << T::kLowBits];
    std::uint32_t run_start = 0;
    for (std::size_t i = 0; i < labels_.size(); ++i) {
        const std::uint32_t h = labels_[i];
        const std::uint32_t* const run = wide_order_.data() + run_start;
        const std::uint32_t run_end = counted ? wide_count_[h] : run_ends_[i];
        const std::uint32_t run_size = run_end - run_start;
        for (std::uint32_t a = 0; a < run_size; ++a) lows[a] = T::low_label(wide_ids_[run[a]]);
        std::copy(lows, lows + run_size, arranged);
        lowest_first_highest_last(arranged, run_size);
        const std::uint32_t middle = q + h;
        const std::uint32_t q2 = place(middle, arranged, run_size);
        trie_.cells_v_[middle].base_flag = q2;
        for (std::uint32_t a = 0; a < run_size; ++a) kids[run[a]].cp_or_cell = q2 + lows[a];
        run_start = run_end;
    }
}

// Places the one child of the node at cell s: on the first free cell when
// its word of the map has one, as find_base would choose. Returns the
// child's cell.
inline std::uint32_t TrieBuilder::place_only_child(std::uint32_t s, std::int32_t value, std::uint32_t cp) {
    const std::uint32_t label = label_of(cp);
    trie_.skip_taken_words();
    const std::size_t p = std::max<std::size_t>(trie_.scan_, label);
    const std::size_t w = p >> 6;
    const std::uint64_t free = w < trie_.map_words() ? ~trie_.taken_[w] & (~std::uint64_t{0} << (p & 63)) : 0;
    const std::size_t first_free = (p & ~std::size_t{63}) + static_cast<std::size_t>(std::countr_zero(free));
    if (free == 0 || first_free >= trie_.cell_count_) {
        KeySpan kid{0, 0, 0, cp};
        place_children(s, value, &kid, 1);
        return kid.cp_or_cell;
    }
    ++trie_.placement_work_;
    trie_.take(first_free, s);
    trie_.cells_v_[s].base_flag = own_value(s, value) | static_cast<std::uint32_t>(first_free - label);
    return static_cast<std::uint32_t>(first_free);
}

}  // namespace morvik
