// Looking a position's edges up by byte offset, for the tests: the cuts
// walk the runs in order instead.
#include <cstddef>
#include <vector>

#include "engine/sparse_dag.hpp"
#include "engine/support/fatal.hpp"

namespace morvik {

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

std::vector<std::size_t> StaticSparseDAG::edge_ends(std::size_t i) const {
    std::vector<std::size_t> ends;
    for (const Slot* s = edges_from(i); s->len != 0; ++s) ends.push_back(i + s->len);
    return ends;
}

}  // namespace morvik
