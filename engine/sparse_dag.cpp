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
    g.edge_records_.reserve(5 * hint);
    return g;
}

StaticSparseDAG::Edges StaticSparseDAG::edges_from(std::size_t i) const {
    if (i >= position_index_.size() || position_index_[i] == kNotBegun) {
        std::fprintf(stderr, "fatal: edges_from(%zu): position was not begun\n", i);
        std::abort();
    }
    const std::uint64_t first = position_index_[i];
    return {edge_slots_.data() + first, edge_records_.data() + first};
}

std::vector<std::size_t> StaticSparseDAG::edge_ends(std::size_t i) const {
    std::vector<std::size_t> ends;
    for (const std::uint64_t* s = edges_from(i).slot; *s != 0; ++s) ends.push_back(*s - 1);
    return ends;
}

}  // namespace morvik
