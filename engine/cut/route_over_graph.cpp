// The best route over a stored word graph, by character and by byte
// offset: the tests compare the route without a graph with it.
#include <cstddef>
#include <vector>

#include "engine/cut/route_choice.hpp"
#include "engine/morvik.hpp"
#include "engine/sparse_dag.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {

using route_detail::RouteChoice;

// The route search itself: store(k, i, best) receives the best entry of the
// k-th character, which starts at byte offset i, from the last to the first.
template <class Store>
void Morvik::best_route(std::string_view block, const StaticSparseDAG& graph, double tail_score,
                        std::vector<double>& ring, Store&& store) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const std::size_t n = block.size();
    const std::size_t chars = graph.position_count();
    // The scores of the positions within reach of the longest edge, by byte
    // offset modulo a power of two: an edge's end is looked up as the route
    // by byte offset would, with room for the reach only, not the block.
    std::size_t reach = 1;
    while (reach <= graph.longest_edge()) reach <<= 1;
    if (ring.size() < reach) ring.resize(reach);
    const std::size_t mask = reach - 1;
    double* near = ring.data();
    near[n & mask] = tail_score;

    const double logtotal = log_total_;
    const double* log_freqs = index_.log_freqs().data();
    const StaticSparseDAG::Slot* slots = graph.slots();
    // The runs are walked from the last, beside the text from its end.
    std::size_t run_end = graph.slot_count();  // one past the current run's closing slot
    std::size_t next = n;
    std::size_t i = n;
    std::size_t later_gap = 0;  // the distance from this position to the one after it
    for (std::size_t k = chars; k-- > 0;) {
        // Step back to the start of this position's character: over the
        // bytes of the block's last character, then by the distance the
        // later position's run recorded.
        if (k + 1 == chars) {
            do {
                if (i == 0) not_a_graph_of(block);
                --i;
            } while (i > 0 && utf8::is_continuation(bytes[i]));
        } else {
            if (later_gap == 0 || later_gap > i) not_a_graph_of(block);
            i -= later_gap;
        }
        const std::size_t close = run_end - 1;
        later_gap = static_cast<std::uint32_t>(slots[close].record);
        std::size_t first = close;
        while (first > 0 && slots[first - 1].len != 0) --first;

        RouteChoice<> choice(logtotal);
        for (std::size_t s = first; s < close; ++s) {
            const std::uint64_t e = i + slots[s].len;
            choice.offer(log_freqs[slots[s].record], e, near[e & mask]);
        }
        const RouteEntry best = choice.best(next, near[next & mask]);
        store(k, i, best);
        near[i & mask] = best.score;
        run_end = first;
        next = i;
    }
    if (run_end != 0 || i != 0 || (chars > 0 && later_gap != 0)) not_a_graph_of(block);
}

void Morvik::calc_by_char(std::string_view block, const StaticSparseDAG& graph, Route& route,
                          RouteEntry tail, std::vector<double>& ring) const {
    const std::size_t chars = graph.position_count();
    route.resize(chars + 1);
    route[chars] = tail;
    best_route(block, graph, tail.score, ring,
               [&](std::size_t k, std::size_t, const RouteEntry& best) { route[k] = best; });
}

void Morvik::calc(std::string_view block, const StaticSparseDAG& graph, Route& route) const {
    const std::size_t n = block.size();
    if (route.size() < n + 1) route.resize(n + 1, RouteEntry{0.0, 0});
    Route by_char;
    std::vector<double> ring;
    calc_by_char(block, graph, by_char, route[n], ring);
    std::size_t k = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (!utf8::is_continuation(static_cast<unsigned char>(block[i]))) route[i] = by_char[k++];
    }
}

}  // namespace morvik
