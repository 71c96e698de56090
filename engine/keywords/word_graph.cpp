// TextRank's co-occurrence graph: the rank iteration over its weighted
// edges.
#include "engine/keywords/word_graph.hpp"

// The ranks must come out bit for bit as the sums and products are written:
// no fused multiply-add. GCC contracts only under GNU dialects (this project
// builds as ISO C++); clang needs to be told.
#if defined(__clang__)
#pragma STDC FP_CONTRACT OFF
#endif

namespace morvik::keywords {

WordGraph::WordGraph(std::size_t words, const std::vector<CoOccurrence>& pairs)
    : edges_(2 * pairs.size()), starts_(words + 1, 0) {
    // Counting first lets every list take its place in one array, in the
    // order the edges were appended to it.
    for (const CoOccurrence& p : pairs) {
        ++starts_[p.u + 1];
        ++starts_[p.v + 1];
    }
    for (std::size_t i = 0; i < words; ++i) starts_[i + 1] += starts_[i];
    std::vector<std::size_t> next(starts_.begin(), starts_.end() - 1);
    for (const CoOccurrence& p : pairs) {
        const double weight = static_cast<double>(p.count);
        edges_[next[p.u]++] = Edge{p.u, p.v, weight};
        edges_[next[p.v]++] = Edge{p.v, p.u, weight};
    }
}

std::vector<double> WordGraph::rank(int passes) const {
    const std::size_t n = size();
    std::vector<double> ranks(n, n == 0 ? 0.0 : 1.0 / static_cast<double>(n));
    std::vector<double> out(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0.0;
        for (const Edge& e : edges_of(i)) sum += e.weight;
        out[i] = sum;
    }
    // weight / out[target] is the same in every pass; computed once, the
    // product with the rank is still exactly (weight / out) × rank.
    std::vector<double> share(edges_.size());
    for (std::size_t k = 0; k < edges_.size(); ++k) share[k] = edges_[k].weight / out[edges_[k].target];

    const double base = 1.0 - damping;  // 0.15000000000000002
    for (int pass = 0; pass < passes; ++pass) {
        for (std::size_t i = 0; i < n; ++i) {
            double s = 0.0;
            for (std::size_t k = starts_[i]; k < starts_[i + 1]; ++k) s += share[k] * ranks[edges_[k].target];
            ranks[i] = s * damping + base;
        }
    }
    return ranks;
}

}  // namespace morvik::keywords
