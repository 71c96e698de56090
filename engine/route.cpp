// The word graph of a block and its best route.
#include <cmath>

#include "engine/morvik.hpp"
#include "engine/portable_math.hpp"
#include "engine/utf8.hpp"

namespace morvik {

void Morvik::dag(std::string_view block, StaticSparseDAG& graph) const {
    const auto* bytes = reinterpret_cast<const unsigned char*>(block.data());
    const std::size_t n = block.size();
    graph.reserve_positions(n);
    const DoubleArrayTrie::Walker walker(trie_);
    const double* log_freqs = log_freqs_.data();
    // A trie viewed over a file may yield any value; only record indices
    // become edges.
    const std::size_t records = log_freqs_.size();
    // The characters are looked up in the trie's id map once each, a
    // window at a time, rather than once per walk that passes them (8 %
    // fewer instructions in the cut); a walk longer than the window's
    // look-ahead decodes the rest from the text.
    constexpr std::size_t kWindow = 512, kLookahead = 32;
    DoubleArrayTrie::CharSlot slots[kWindow + kLookahead];
    std::size_t ends[kWindow + kLookahead];
    std::vector<std::pair<std::size_t, std::int32_t>> extra;
    std::size_t start = 0;
    while (start < n) {
        std::size_t count = 0, at = start;
        while (count < kWindow + kLookahead && at < n) {
            std::size_t len;
            slots[count] = walker.slot(trie_chars::next(bytes + at, n - at, len));
            at += len;
            ends[count++] = at;
        }
        const std::size_t walks = at == n ? count : kWindow;
        for (std::size_t k = 0; k < walks; ++k) {
            const std::size_t i = k == 0 ? start : ends[k - 1];
            graph.begin_position(i);
            std::size_t next_extra = 0;
            if (has_overlay_) {
                // Words added over a compiled file, merged in by their ends
                // (no viewed word has the same bytes, so no end repeats).
                extra.clear();
                overlay_.prefix_matches(block.substr(i), [&](std::int32_t record, std::size_t len) {
                    extra.emplace_back(i + len, record);
                });
            }
            walker.prefix_matches(slots + k, ends + k, count - k, bytes, n,
                                  [&](std::int32_t record, std::size_t end) {
                                      if (static_cast<std::uint32_t>(record) >= records) return;
                                      while (next_extra < extra.size() && extra[next_extra].first < end) {
                                          graph.add_edge(extra[next_extra].first, extra[next_extra].second);
                                          ++next_extra;
                                      }
                                      graph.add_edge(end, record);
                                      // calc() reads this soon; fetch it while the walk goes on.
                                      __builtin_prefetch(log_freqs + record);
                                  });
            for (; next_extra < extra.size(); ++next_extra) {
                graph.add_edge(extra[next_extra].first, extra[next_extra].second);
            }
            graph.end_position();
        }
        start = ends[walks - 1];
    }
}

void Morvik::calc(std::string_view block, const StaticSparseDAG& graph, Route& route) const {
    const std::size_t n = block.size();
    if (route.size() < n + 1) route.resize(n + 1, RouteEntry{0.0, 0});
    const double logtotal = log_total_;
    const double* log_freqs = log_freqs_.data();
    std::size_t next = n;
    std::size_t i = n;
    while (i > 0) {
        // Step back to the start of the previous character.
        do {
            --i;
        } while (i > 0 && (static_cast<unsigned char>(block[i]) & 0xC0) == 0x80);

        const StaticSparseDAG::Slot* edges = graph.edges_from(i);
        if (edges[0].end_plus_one == 0) {
            // No word starts here: the character is scored as a word of frequency 1.
            route[i] = RouteEntry{(0.0 - logtotal) + route[next].score, next};
        } else {
            RouteEntry best{0.0, 0};
            for (std::size_t k = 0; edges[k].end_plus_one != 0; ++k) {
                const std::uint64_t e = edges[k].end_plus_one - 1;
                const double score = (log_freqs[edges[k].record] - logtotal) + route[e].score;
                // The later candidate wins unless the best so far is strictly
                // greater in (score, end) order; a NaN compares as equal.
                const bool equal = !(best.score > score) && !(best.score < score);
                const bool best_greater = best.score > score || (equal && best.end > e);
                if (k == 0 || !best_greater) best = RouteEntry{score, e};
            }
            route[i] = best;
        }
        next = i;
    }
}

}  // namespace morvik
