// Construction, lookup by byte offset and checks of the word graph.
#include "engine/sparse_dag.hpp"

#include <cstdio>
#include <cstdlib>

namespace morvik {

namespace {
// Room reserved up front, and kept between calls, is capped: blocks longer
// than this grow on demand instead of holding memory in proportion to a
// huge input.
constexpr std::size_t kMaxHint = std::size_t{1} << 16;
}  // namespace

StaticSparseDAG StaticSparseDAG::with_size_hint(std::size_t n) {
    StaticSparseDAG g;
    const std::size_t hint = n < kMaxHint ? n : kMaxHint;
    g.slots_.reserve(5 * hint);
    return g;
}

void StaticSparseDAG::cap_room() {
    if (slots_.capacity() > 5 * kMaxHint) std::vector<Slot>().swap(slots_);
}

const StaticSparseDAG::Slot* StaticSparseDAG::edges_from(std::size_t i) const {
    std::size_t offset = 0;
    std::size_t run = 0;
    for (std::size_t s = 0; s < slots_.size(); ++s) {
        if (slots_[s].len != 0) continue;
        offset += static_cast<std::uint32_t>(slots_[s].record);
        if (offset == i) return slots_.data() + run;
        if (offset > i) break;
        run = s + 1;
    }
    not_begun(i);
}

void StaticSparseDAG::not_begun(std::size_t i) {
    std::fprintf(stderr, "fatal: edges_from(%zu): position was not begun\n", i);
    std::abort();
}

void StaticSparseDAG::out_of_order(std::size_t i) {
    std::fprintf(stderr, "fatal: begin_position(%zu): positions must be begun in increasing order\n", i);
    std::abort();
}

std::int32_t StaticSparseDAG::gap_to_record(std::size_t gap) {
    // Positions are character starts: at most 4 bytes apart, and the first
    // at 0, for every caller of the cut.
    if (gap > 0x7FFFFFFF) {
        std::fprintf(stderr, "fatal: begin_position: a gap of %zu bytes between positions\n", gap);
        std::abort();
    }
    return static_cast<std::int32_t>(gap);
}

std::vector<std::size_t> StaticSparseDAG::edge_ends(std::size_t i) const {
    std::vector<std::size_t> ends;
    for (const Slot* s = edges_from(i); s->len != 0; ++s) ends.push_back(i + s->len);
    return ends;
}

}  // namespace morvik
