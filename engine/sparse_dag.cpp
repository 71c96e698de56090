// Construction and checks of the word graph.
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

}  // namespace morvik
