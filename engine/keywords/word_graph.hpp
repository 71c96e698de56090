// The weighted co-occurrence graph of TextRank and its rank computation.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace morvik::keywords {

// An ordered pair of word ids (the earlier word first) and how often it
// occurred.
struct CoOccurrence {
    std::size_t u;
    std::size_t v;
    std::size_t count;
};

struct Edge {
    std::size_t source;  // the word whose list holds the edge
    std::size_t target;
    double weight;
};

class WordGraph {
public:
    static constexpr double damping = 0.85;

    // The graph of `words` words: for each pair, in the order given, the
    // edge {u, v, count} goes to the end of u's list and then {v, u, count}
    // to the end of v's (so a pair of a word with itself puts two equal
    // edges in its list). The lists lie one after another in one array.
    WordGraph(std::size_t words, const std::vector<CoOccurrence>& pairs);

    std::size_t size() const { return starts_.size() - 1; }
    std::span<const Edge> edges_of(std::size_t id) const {
        return {edges_.data() + starts_[id], edges_.data() + starts_[id + 1]};
    }

    // The ranks after `passes` passes: every rank starts at 1 / n; a pass
    // sets, for each word in id order, rank = (sum over its edges, in list
    // order, of weight / out[target] × rank[target]) × damping
    // + (1 − damping), in place, so later words of the pass see the new
    // value. out[i] is the sum of the weights of i's edges. No
    // normalisation.
    std::vector<double> rank(int passes) const;

private:
    std::vector<Edge> edges_;
    std::vector<std::size_t> starts_;  // list i is edges_[starts_[i], starts_[i + 1])
};

}  // namespace morvik::keywords
