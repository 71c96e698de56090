// Construction, lookup by byte offset and checks of the word graph.
#include "engine/sparse_dag.hpp"

#include "engine/support/fatal.hpp"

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

void StaticSparseDAG::not_begun(std::size_t) { fatal_check_failed("edges_from(i) for a position i that was begun"); }

void StaticSparseDAG::out_of_order(std::size_t i) {
    (void)i;
    fatal_check_failed("begin_position(i) in increasing order of i");
}

std::int32_t StaticSparseDAG::gap_to_record(std::size_t gap) {
    // Positions are character starts: at most 4 bytes apart, and the first
    // at 0, for every caller of the cut.
    MORVIK_CHECK(gap <= 0x7FFFFFFF, "begin_position(i) at most 2^31 - 1 bytes after the position before");
    return static_cast<std::int32_t>(gap);
}

std::vector<std::size_t> StaticSparseDAG::edge_ends(std::size_t i) const {
    std::vector<std::size_t> ends;
    for (const Slot* s = edges_from(i); s->len != 0; ++s) ends.push_back(i + s->len);
    return ends;
}

}  // namespace morvik
