// A prefix-search trie over byte strings with 32-bit values that steps by
// whole characters. Every character is mapped to a dense id; a direct
// table gives the node of each first character, and a double array over
// the ids holds the nodes below it: the child of node s under id c is
// cell base(s) + c, valid when its check names s. Below a node with many
// children a character takes two cells (high, then low bits of its id),
// so that no node's children spread over more than a few hundred cells.
//
// Bounds, for any keys: placing a node with k children reads at most
// kMaxWords + 1 + (kMaxProbes + 2) * k words of the taken-cell map, so a
// build is linear in the key bytes. An insertion places at most two nodes'
// children and moves at most one block of children (those of the node
// that gains a child, or, when they are fewer, those of the node whose
// child holds the cell it needs): fewer than kWideChildren below an
// ordinary node (which then turns wide), at most 2^kLowBits below a middle
// node, or the middle nodes of a wide node (one per 2^kLowBits ids); each
// moved node's children get their parent updated. Moved children leave their old cells free, and placements
// mostly pass such holes by, so that on some orders of keys insertion
// alone left dozens of cells per key; store() therefore builds the tables
// again from the keys they hold once the array outgrows a bound (see
// compact_above_), which keeps an array of stored keys within a small
// factor of a build from the same keys.
//
// The tables are flat little-endian words that a trie can be viewed over
// without copying (see append_image); the walk is safe over any content.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/support/prefetch.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {

// Splits bytes into characters for the trie: a well-formed UTF-8 sequence
// is its scalar value, and any byte that does not start one is a character
// of its own, numbered 0x110000 + the byte. Every byte string has exactly
// one such decoding, so keys that are not UTF-8 still stay distinct, and on
// valid UTF-8 a key is a prefix of a text exactly when its characters are.
namespace trie_chars {

constexpr std::uint32_t kLoneByteBase = 0x110000;
constexpr std::uint32_t kCodeLimit = kLoneByteBase + 0x100;

inline std::uint32_t next(const unsigned char* p, std::size_t n, std::size_t& len) {
    const std::uint32_t c0 = p[0];
    if (c0 < 0x80) {
        len = 1;
        return c0;
    }
    if (c0 >= 0xE0 && c0 < 0xF0) {
        if (n >= 3 && utf8::is_continuation(p[1]) && utf8::is_continuation(p[2])) {
            const std::uint32_t cp = ((c0 & 0x0F) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu);
            if (cp >= 0x800 && (cp < 0xD800 || cp > 0xDFFF)) {
                len = 3;
                return cp;
            }
        }
    } else if (c0 >= 0xC2 && c0 < 0xE0) {
        if (n >= 2 && utf8::is_continuation(p[1])) {
            len = 2;
            return ((c0 & 0x1F) << 6) | (p[1] & 0x3Fu);
        }
    } else if (c0 >= 0xF0 && c0 < 0xF5) {
        if (n >= 4 && utf8::is_continuation(p[1]) && utf8::is_continuation(p[2]) &&
            utf8::is_continuation(p[3])) {
            const std::uint32_t cp = ((c0 & 0x07) << 18) | ((p[1] & 0x3Fu) << 12) |
                                     ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu);
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                len = 4;
                return cp;
            }
        }
    }
    len = 1;
    return kLoneByteBase + c0;
}

// Appends the bytes of character `cp`, as next() decodes them.
inline void append(std::string& out, std::uint32_t cp) {
    if (cp >= kLoneByteBase) {
        out.push_back(static_cast<char>(cp - kLoneByteBase));
    } else if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        const char b[2] = {static_cast<char>(0xC0 | cp >> 6), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 2);
    } else if (cp < 0x10000) {
        const char b[3] = {static_cast<char>(0xE0 | cp >> 12), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                           static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 3);
    } else {
        const char b[4] = {static_cast<char>(0xF0 | cp >> 18), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
                           static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
        out.append(b, 4);
    }
}

}  // namespace trie_chars

// The map of taken cells: a bit per cell in 64-bit words, cell i at bit
// i % 64 of word i / 64.
namespace taken_map {

// The 64 bits from bit `shift` (below 64) of the double word hi:lo.
inline std::uint64_t bits_from(std::uint64_t lo, std::uint64_t hi, unsigned shift) {
#ifdef __SIZEOF_INT128__
    // One double-word shift where the target has it.
    return static_cast<std::uint64_t>((static_cast<unsigned __int128>(hi) << 64 | lo) >> shift);
#else
    // In two steps, so that a shift of 0 takes nothing from hi.
    return (lo >> shift) | ((hi << 1) << (63 - shift));
#endif
}

// The taken bits of the 64 cells from `pos` on, in a map of `words` words
// (cells past it are free).
inline std::uint64_t bits_at(const std::uint64_t* map, std::size_t words, std::size_t pos) {
    const std::size_t w = pos >> 6;
    const std::uint64_t lo = w < words ? map[w] : 0;
    const std::uint64_t hi = w + 1 < words ? map[w + 1] : 0;
    return bits_from(lo, hi, pos & 63);
}

// bits_at for a `pos` whose word and the next both lie in the map: no
// bounds to test.
inline std::uint64_t bits_within(const std::uint64_t* map, std::size_t pos) {
    const std::size_t w = pos >> 6;
    return bits_from(map[w], map[w + 1], pos & 63);
}

// Set bits, without the library call that std::popcount becomes on
// targets without the instruction.
inline unsigned bit_count(std::uint64_t x) {
    x = x - ((x >> 1) & 0x5555555555555555ull);
    x = (x & 0x3333333333333333ull) + ((x >> 2) & 0x3333333333333333ull);
    x = (x + (x >> 4)) & 0x0F0F0F0F0F0F0F0Full;
    return static_cast<unsigned>((x * 0x0101010101010101ull) >> 56);
}

}  // namespace taken_map

class DoubleArrayTrie {
public:
    static constexpr std::int32_t kNoValue = -1;

    DoubleArrayTrie();
    DoubleArrayTrie(const DoubleArrayTrie& other);
    DoubleArrayTrie& operator=(const DoubleArrayTrie& other);
    DoubleArrayTrie(DoubleArrayTrie&&) noexcept = default;
    DoubleArrayTrie& operator=(DoubleArrayTrie&&) noexcept = default;

    // Exact lookup.
    std::optional<std::int32_t> lookup(std::string_view key) const;

    // Sets the value of a non-empty key, inserting it when new. A trie
    // viewed over an image cannot change: storing into one ends the process.
    // The tables may be built anew, which finds the same values.
    void store(std::string_view key, std::int32_t value);

    // Replaces the contents with the given keys, which must be sorted
    // byte-wise, unique and non-empty. `weights[v]`, where given, is how
    // often the key of value v is expected in text (its frequency): the
    // nodes of the most frequent keys are placed together at the front of
    // the tables, so that the walks touch fewer cache lines. Without it
    // every key weighs the same. The weights change where nodes lie, never
    // what the trie finds.
    using KeyValue = std::pair<std::string_view, std::int32_t>;
    void build(std::span<const KeyValue> sorted_keys, std::span<const std::uint64_t> weights = {});
    void build(const std::vector<KeyValue>& sorted_keys, std::span<const std::uint64_t> weights = {}) {
        build(std::span<const KeyValue>(sorted_keys), weights);
    }

    // Calls emit(value, length) for every stored key that is a prefix of
    // `text`, shortest first. The walk stops at the first character that no
    // stored key continues with.
    template <class Emit>
    void prefix_matches(std::string_view text, Emit&& emit) const {
        Walker(*this).prefix_matches(reinterpret_cast<const unsigned char*>(text.data()), text.size(),
                                     emit);
    }

    // One character's entry in the id map: `id` labels it below the first
    // character of a key (0: it never appears there), `root` is the node
    // of the keys that start with it (0: none do).
    struct CharSlot {
        std::uint32_t id;
        std::uint32_t root;
    };
    // Exact lookup of a key given by its characters' entries (slot(cp) of
    // each), as a block's decoding keeps them.
    std::optional<std::int32_t> lookup(const CharSlot* chars, std::size_t count) const;

    // One node. The top bit of `base_flag` says that the node holds a value
    // (kept apart in the values array, so that the walk touches it only for
    // real matches), the next one that the node is wide (below); the rest is
    // the base of its children. `check` is the
    // parent's cell, 0 for the nodes of first characters, kFree on cells
    // that hold no node.
    struct Cell {
        std::uint32_t base_flag;
        std::uint32_t check;
    };
    static constexpr std::uint32_t kHasValue = 0x80000000u;
    // A wide node has many children far apart in the id space; such nodes
    // could not share cells with each other, and left most of the array
    // empty. Below a wide node a character takes two steps: to a middle
    // node by the high bits of its id, then by the low bits.
    static constexpr std::uint32_t kWide = 0x40000000u;
    static constexpr std::uint32_t kBaseMask = 0x3FFFFFFFu;
    // Seven low bits gave the smallest array both for the default
    // dictionary and for many random short words over a large alphabet,
    // with the same cache misses of the walks: fewer bits make more middle
    // nodes, more bits spread each middle node's children wider.
    static constexpr unsigned kLowBits = 7;
    static std::uint32_t high_label(std::uint32_t id) { return (id >> kLowBits) + 1; }
    static std::uint32_t low_label(std::uint32_t id) { return (id & ((1u << kLowBits) - 1)) + 1; }
    static constexpr std::uint32_t kFree = 0xFFFFFFFFu;
    // Nodes with at least this many children are wide: those built so,
    // and those that grow so by insertion, unless they are middle nodes.
    // A higher bound leaves the array much larger, a lower one slightly
    // larger, and neither makes the walks faster.
    static constexpr std::size_t kWideChildren = 16;
    // The id map is two levels: a page per 256 characters names a block of
    // 256 slots; block 0 is all empty and serves every page without keys.
    static constexpr std::size_t kPageCount = trie_chars::kCodeLimit >> 8;
    static constexpr std::size_t kBlockSlots = 256;
    // Below U+10000 a character's slot is found in one step from a table
    // kept beside the pages (not in the image): for each run of 64
    // characters, the index of its first slot. Text is mostly of the basic
    // plane, and a run's index comes straight from a three-byte
    // character's first two bytes.
    static constexpr std::uint32_t kBmpLimit = 0x10000;
    static constexpr std::size_t kBmpRuns = kBmpLimit >> 6;

    // The walk, over any table content: every index is bounded by one
    // compare, and every step takes a whole character of the text, so it
    // stays in range and ends. Held in locals by callers so that their own
    // stores cannot make the compiler reload the table pointers.
    class Walker {
    public:
        explicit Walker(const DoubleArrayTrie& t)
            : pages_(t.pages_), bmp_runs_(t.bmp_runs_v_.data()), slots_(t.slots_),
              block_count_(t.block_count_), cells_(t.cells_), cell_count_(t.cell_count_),
              values_(t.values_) {}

        template <class Emit>
        void prefix_matches(const unsigned char* text, std::size_t n, Emit&& emit) const {
            if (n == 0) return;
            std::size_t len;
            const std::uint32_t s = slot(trie_chars::next(text, n, len)).root;
            if (s == 0 || s >= cell_count_) return;
            walk_on(s, text, n, len, emit);
        }

        // The walks from several neighbouring characters, taken together a
        // character at a time. On a trie larger than the cache every step
        // of a walk waits for a cell from memory, and the steps of one walk
        // depend on each other; the walks of different characters do not.
        // Stepping each of them once per round, with the cell of its next
        // step fetched ahead, overlaps their misses: a group waits about
        // once per round instead of once per step of every walk.
        // Most blocks of text are shorter than a group; on long ones, the
        // more walks a round takes, the more misses it overlaps, as far as
        // a group's cells and values still fit the first-level cache.
        static constexpr std::size_t kGroupSize = 128;
        static constexpr std::size_t kGroupRounds = 8;
        // What walk_group finds, per walk g of the group: bit d of
        // depths[g] says that a value ends past character g + d, and
        // values[g][d] holds it; a walk still going after kGroupRounds
        // characters, or at the end of the characters given where the text
        // goes on, stops at rest_node[g] (0: it ended), its last character
        // g + rest_depth[g], for continue_from; rest_walks[0, rest_count)
        // lists those walks. Kept by depth, not in a list: a found value
        // costs two stores and no count.
        struct GroupMatches {
            std::uint8_t depths[kGroupSize];
            std::int32_t values[kGroupSize][kGroupRounds];
            std::uint32_t rest_node[kGroupSize];
            std::uint8_t rest_depth[kGroupSize];
            std::uint8_t rest_walks[kGroupSize];
            std::size_t rest_count;
        };
        static_assert(kGroupSize <= 256, "a walk's place in its group is kept in a byte");
        static_assert(kGroupRounds <= 8, "a walk's depths are kept in a byte");
        // The walks from characters 0 .. group - 1 (group <= kGroupSize) of
        // slots[0, count), as prefix_matches would take them, up to the
        // round limit; `text_ends`: the text ends with those characters.
        void walk_group(const CharSlot* slots, std::size_t count, std::size_t group, bool text_ends,
                        GroupMatches& out) const {
            walk_group(slots, count, group, text_ends, out, [](std::int32_t) { return true; });
        }
        // The same, calling keep(value) for each value as it is found,
        // which says whether to keep it; the caller may fetch what it
        // reads of a kept one, while the walks go on.
        template <class Keep>
        void walk_group(const CharSlot* slots, std::size_t count, std::size_t group, bool text_ends,
                        GroupMatches& out, Keep keep) const {
            struct Walk {
                std::uint32_t node;
                std::uint32_t g;
            };
            Walk live[kGroupSize];
            std::size_t live_count = 0;
            out.rest_count = 0;
            for (std::size_t g = 0; g < group; ++g) {
                out.depths[g] = 0;
                out.rest_node[g] = 0;
                const std::uint32_t s = slots[g].root;
                if (s == 0 || s >= cell_count_) continue;
                live[live_count++] = Walk{s, static_cast<std::uint32_t>(g)};
                // The walks' first cells are read in one loop: their misses
                // overlap, as the next ones' do.
                fetch_ahead(s, g + 1 < count ? slots[g + 1].id : 0);
            }
            for (std::size_t d = 0; live_count != 0; ++d) {
                // The walks from g < last step on this round; the others
                // stop at the round limit or at the end of the characters.
                const std::size_t last = d + 1 == kGroupRounds || d + 1 >= count ? 0 : count - d - 1;
                // At the text's end, below the round limit, a walk that
                // cannot step ends.
                const bool rests = !text_ends || d + 1 == kGroupRounds;
                const auto bit = static_cast<std::uint8_t>(1u << d);
                const CharSlot* const next = slots + d + 1;
                std::size_t still = 0;
                for (std::size_t a = 0; a < live_count; ++a) {
                    const std::size_t g = live[a].g;
                    std::uint32_t s = live[a].node;
                    if (cells_[s].base_flag & kHasValue) {
                        const std::int32_t value = values_[s];
                        if (keep(value)) {
                            out.values[g][d] = value;
                            out.depths[g] |= bit;
                        }
                    }
                    if (g >= last) {
                        if (!rests) continue;
                        out.rest_node[g] = s;
                        out.rest_depth[g] = static_cast<std::uint8_t>(d);
                        out.rest_walks[out.rest_count++] = static_cast<std::uint8_t>(g);
                        continue;
                    }
                    if (!step(s, next[g].id)) continue;
                    live[still++] = Walk{s, static_cast<std::uint32_t>(g)};
                    fetch_ahead(s, g + 1 < last ? next[g + 1].id : 0);
                }
                live_count = still;
            }
        }

        // Goes on from node s, reached over the characters slots[0, last],
        // whose own value has been reported: the values of the longer keys
        // that are prefixes of the text, shortest first. slots[k] is the
        // entry of the k-th character and ends[k] the text offset just past
        // it, for k < count; the text goes on to `n`, decoded as needed.
        template <class Emit>
        void continue_from(std::uint32_t s, const CharSlot* slots, const std::size_t* ends,
                           std::size_t count, std::size_t last, const unsigned char* text,
                           std::size_t n, Emit&& emit) const {
            for (std::size_t k = last + 1;; ++k) {
                if (k == count) {
                    if (ends[k - 1] < n) {
                        std::size_t len;
                        if (step(s, slot(trie_chars::next(text + ends[k - 1], n - ends[k - 1], len)).id)) {
                            walk_on(s, text, n, ends[k - 1] + len, emit);
                        }
                    }
                    return;
                }
                if (!step(s, slots[k].id)) return;
                if (cells_[s].base_flag & kHasValue) emit(values_[s], ends[k]);
            }
        }

        // From node s, reached at text offset `at`: its value, then the
        // characters after it.
        template <class Emit>
        void walk_on(std::uint32_t s, const unsigned char* text, std::size_t n, std::size_t at,
                     Emit&& emit) const {
            for (;;) {
                if (cells_[s].base_flag & kHasValue) emit(values_[s], at);
                if (at >= n) return;
                std::size_t len;
                if (!step(s, slot(trie_chars::next(text + at, n - at, len)).id)) return;
                at += len;
            }
        }

        // Moves node s along the character with id `id`, if the trie goes
        // on so. Below a wide node this takes two cells.
        bool step(std::uint32_t& s, std::uint32_t id) const {
            std::uint32_t base_flag = cells_[s].base_flag;
            std::uint32_t label = id;
            if (base_flag & kWide) {
                const std::uint64_t h = std::uint64_t{base_flag & kBaseMask} + high_label(id);
                if (h >= cell_count_ || cells_[h].check != s) return false;
                s = static_cast<std::uint32_t>(h);
                base_flag = cells_[h].base_flag;
                label = low_label(id);
            }
            const std::uint64_t t = std::uint64_t{base_flag & kBaseMask} + label;
            if (t >= cell_count_ || cells_[t].check != s) return false;
            s = static_cast<std::uint32_t>(t);
            return true;
        }

        const CharSlot& slot(std::uint32_t cp) const {
            if (cp < kBmpLimit) return bmp_slot(cp >> 6, cp & 63);
            std::uint32_t block = pages_[cp >> 8];
            if (block >= block_count_) block = 0;
            return slots_[std::size_t{block} * kBlockSlots + (cp & 0xFF)];
        }

        // The slot of the basic-plane character (run << 6) + low, for
        // run < kBmpRuns and low < 64.
        const CharSlot& bmp_slot(std::uint32_t run, std::uint32_t low) const {
            return slots_[bmp_runs_[run] + low];
        }

        // The node below s under the character `cp`, or 0.
        std::uint32_t child(std::uint32_t s, std::uint32_t cp) const {
            return step(s, slot(cp).id) ? s : 0;
        }
        std::uint32_t root(std::uint32_t cp) const {
            const std::uint32_t s = slot(cp).root;
            return s < cell_count_ ? s : 0;
        }
        bool has_value(std::uint32_t s) const { return (cells_[s].base_flag & kHasValue) != 0; }
        std::int32_t value(std::uint32_t s) const { return values_[s]; }

    private:
        // Fetches what a step from node s (in the cache, or on its way)
        // under the id `next_id` reads: the cell it lands on, or below a
        // wide node the middle one; and the value of s, if it has one.
        void fetch_ahead(std::uint32_t s, std::uint32_t next_id) const {
            const std::uint32_t base_flag = cells_[s].base_flag;
            if (base_flag & kHasValue) prefetch_for_read(values_ + s);
            // Id 0 names no character of a key: no step follows.
            if (next_id == 0) return;
            const std::uint64_t t = std::uint64_t{base_flag & kBaseMask} +
                                    ((base_flag & kWide) ? high_label(next_id) : next_id);
            if (t < cell_count_) prefetch_for_read(cells_ + t);
        }

        const std::uint32_t* pages_;
        const std::uint32_t* bmp_runs_;
        const CharSlot* slots_;
        std::size_t block_count_;
        const Cell* cells_;
        std::size_t cell_count_;
        const std::int32_t* values_;
    };

    // The image: the tables as little-endian 32-bit words, the same bytes on
    // every platform for the same keys, inserted the same way:
    //   u32 kImageVersion, u32 block count B, u32 cell count C, u32 ids in use,
    //   u32 pages[kPageCount], u32 slots[B * 256 * 2] (id, root),
    //   u32 cells[C * 2] (base_flag, check), i32 values[C].
    void append_image(std::string& out) const;
    // A read-only trie over `bytes`, which must stay mapped as long as the
    // trie (and every copy of it) lives and start at a 4-byte boundary.
    // Only the header and the sizes are checked: the walk is safe over any
    // content. The values found can be anything, so callers bound-check
    // them against their records. nullopt with `error` set when the sizes
    // do not add up.
    static std::optional<DoubleArrayTrie> view_image(std::span<const std::byte> bytes,
                                                     std::string& error);
    static constexpr std::uint32_t kImageVersion = 2;
    bool is_view() const { return view_; }

    std::size_t cell_count() const { return cell_count_; }
    // Keys held by a trie of its own (not counted for a view).
    std::size_t key_count() const { return key_count_; }
    // Bytes held by the trie's own arrays (for a view, only the table of
    // basic-plane runs).
    std::size_t memory_bytes() const;
    // Cells examined while placing nodes since the last build (the builds
    // of store() included), for tests of the bounds on that work.
    std::uint64_t placement_work() const { return placement_work_; }

private:
    // Fills the tables from sorted keys (engine/trie/trie_builder.hpp).
    friend class TrieBuilder;

    // Placement bound. A node's children go where the first of them lands
    // on a free cell at or after scan_ and every other one lands on a free
    // cell. A bit map of taken cells tests the 64 bases of one word of the
    // map at once: one word of the map per child. At most kMaxProbes free
    // cells are tried for the first child and kMaxWords full words of the
    // map stepped over (then scan_ moves past them: they hold fewer than
    // kMaxProbes holes); then kMaxProbes bases that put the highest child
    // just past the last cell in use, and else a base past it. So placing a
    // node with k children reads at most kMaxWords + 1 + (kMaxProbes + 1) * k
    // words of the map, and k more where the builder tries the first word
    // on its own before the search (TrieBuilder::fits_at_scan), plus the
    // full words at scan_ that it steps over once for good: building is
    // linear in the key bytes for any keys. (A first fit without the bound
    // took minutes on keys that leave single holes everywhere and then ask
    // for two adjacent cells.)
    static constexpr int kMaxProbes = 32;  // below 64: the bases near the frontier fit one word
    static constexpr std::size_t kMaxWords = 64;

    void reset();
    void sync();
    void index_bmp_runs();
    [[noreturn]] static void fail_view();
    CharSlot& slot_for(std::uint32_t cp);
    std::uint32_t label_for(std::uint32_t cp) {
        CharSlot& slot = slot_for(cp);
        if (slot.id == 0) slot.id = ++ids_in_use_;
        return slot.id;
    }
    // Words of the taken-cell map of an owned trie: one per 64 cells and
    // one more, so that the last word always has a free bit past the end
    // (the cell count is kept by sync() whenever the tables change size).
    std::size_t map_words() const { return (cell_count_ >> 6) + 1; }
    bool used(std::size_t i) const { return i < cells_v_.size() && (taken_[i >> 6] >> (i & 63)) & 1; }
    // Words of the map at scan_ that are full are skipped for good (the
    // map's last word holds a free cell past the end: the loop ends).
    void skip_taken_words() {
        while (taken_[scan_ >> 6] == ~std::uint64_t{0}) {
            scan_ = (scan_ | 63) + 1;
            ++placement_work_;
        }
    }
    std::size_t next_free(std::size_t p, std::size_t& words) const;
    void grow(std::size_t min_size);
    void take(std::size_t i, std::uint32_t parent) {
        cells_v_[i] = Cell{0, parent};
        taken_[i >> 6] |= std::uint64_t{1} << (i & 63);
        if (i >= frontier_) frontier_ = i + 1;
    }
    std::uint32_t find_base(const std::uint32_t* labels, std::size_t count);
    std::uint32_t near_frontier(const std::uint32_t* labels, std::size_t count);
    std::uint32_t new_cell(std::uint32_t parent);
    void index_children();
    std::uint32_t add_child(std::uint32_t s, std::uint32_t id);
    std::uint32_t take_child(std::uint32_t s, std::size_t t);
    bool has_fewer_children(std::uint32_t s, std::size_t count) const;
    std::uint32_t move_children(std::uint32_t p, std::uint32_t s);
    std::uint32_t child_or_new(std::uint32_t s, std::uint32_t label);
    std::uint32_t adopt(std::uint32_t s, std::uint32_t old_base, const std::vector<std::uint32_t>& labels,
                        std::uint32_t fresh, std::uint32_t q);
    void move_node(std::size_t from, std::size_t to);
    std::uint32_t widen(std::uint32_t s, const std::vector<std::uint32_t>& ids, std::uint32_t fresh);
    void compact();

    // Owned tables (empty for a view).
    std::vector<std::uint32_t> pages_v_;
    std::vector<CharSlot> slots_v_;
    std::vector<Cell> cells_v_;
    std::vector<std::int32_t> values_v_;
    // What the walk reads: the owned tables, or the bytes of an image.
    const std::uint32_t* pages_ = nullptr;
    const CharSlot* slots_ = nullptr;
    std::size_t block_count_ = 0;
    const Cell* cells_ = nullptr;
    std::size_t cell_count_ = 0;
    const std::int32_t* values_ = nullptr;
    // kBmpRuns indices into slots_, each of a run within the slots (block
    // 0's for pages beyond them), so that no table content leads outside.
    std::vector<std::uint32_t> bmp_runs_v_;
    bool view_ = false;
    // For building and storing: a bit per cell, set on cells in use, in
    // map_words() words.
    std::vector<std::uint64_t> taken_;

    std::uint32_t ids_in_use_ = 0;
    // One past the last cell in use.
    std::size_t frontier_ = 1;
    // Where the search for free cells starts: cells before it are taken or
    // given up.
    std::size_t scan_ = 1;
    std::uint64_t placement_work_ = 0;
    // For store(): the children of every node as a chain (first child,
    // next sibling), made on the first store after a build.
    std::vector<std::uint32_t> first_child_;
    std::vector<std::uint32_t> next_sibling_;
    bool children_indexed_ = false;
    std::size_t key_count_ = 0;
    // For store(), which builds the tables again from their keys past
    // either of two bounds: cells beyond twice those of the last build and
    // one for each cell taken since, or twice the cells in use then. With
    // builds that take more cells for more keys, the array then stays
    // within three times a build from the keys it holds; and passing the
    // first bound, the insertions since the last build have taken a third
    // as many cells again as it made (the array grows by half at a time),
    // so their work pays for the next one, as doubling pays for it on the
    // second. Counted on the first store after a build; no bound holds
    // below kMinCompactCells.
    static constexpr std::size_t kMinCompactCells = 1024;
    bool counted_ = false;
    std::size_t used_ = 0;
    std::size_t built_used_ = 0;
    std::size_t compact_above_ = 0;
    std::size_t used_above_ = 0;
    void count_cells();
};

}  // namespace morvik
