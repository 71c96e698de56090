// Construction and checks of the word graph.
#include "engine/sparse_dag.hpp"

#include <cstdio>
#include <cstdlib>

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

void StaticSparseDAG::cap_room() {
    if (edge_slots_.capacity() > 5 * kMaxHint) std::vector<Slot>().swap(edge_slots_);
    if (position_index_.capacity() > kMaxHint) std::vector<std::uint64_t>().swap(position_index_);
}

void StaticSparseDAG::not_begun(std::size_t i) {
    std::fprintf(stderr, "fatal: edges_from(%zu): position was not begun\n", i);
    std::abort();
}

std::vector<std::size_t> StaticSparseDAG::edge_ends(std::size_t i) const {
    std::vector<std::size_t> ends;
    for (const Slot* s = edges_from(i); s->end_plus_one != 0; ++s) ends.push_back(s->end_plus_one - 1);
    return ends;
}

}  // namespace morvik
