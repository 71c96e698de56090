#include "engine/sparse_dag.hpp"

#include "engine/fatal.hpp"

namespace morvik {

namespace {
// Room reserved up front is capped: blocks longer than this grow on demand
// instead of reserving memory in proportion to a huge input.
constexpr std::size_t kMaxHint = std::size_t{1} << 16;
}  // namespace

StaticSparseDAG StaticSparseDAG::with_size_hint(std::size_t n) {
    StaticSparseDAG g;
    const std::size_t hint = n < kMaxHint ? n : kMaxHint;
    g.edge_slots_.reserve(5 * hint);
    return g;
}

void StaticSparseDAG::not_begun(std::size_t) { fatal_check_failed("edges_from(i) for a position i that was begun"); }

std::vector<std::size_t> StaticSparseDAG::edge_ends(std::size_t i) const {
    std::vector<std::size_t> ends;
    for (const Slot* s = edges_from(i); s->end_plus_one != 0; ++s) ends.push_back(s->end_plus_one - 1);
    return ends;
}

}  // namespace morvik
