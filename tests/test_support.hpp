// Small helpers shared by the engine tests.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/dictionary/line_source.hpp"
#include "engine/morvik.hpp"

namespace morvik::testing {

// The segmenter's inside, for the tests that compare the engine's own
// walks with the trie they are made from.
struct MorvikAccess {
    static const DoubleArrayTrie& trie(const Morvik& m) { return m.index_.trie(); }
    static std::size_t own_trie_cells(const Morvik& m) { return m.index_.own_cells(); }
};

inline Morvik dict_from(std::string_view text) {
    StringLineSource source(text);
    auto result = Morvik::with_dict(source);
    if (auto* err = std::get_if<Error>(&result)) {
        throw std::runtime_error("dictionary does not load: " + err->debug());
    }
    return std::move(std::get<Morvik>(result));
}

// The word graph and best route of one block, as the precise cut makes them.
inline Route route_of(const Morvik& m, std::string_view block) {
    StaticSparseDAG graph = StaticSparseDAG::with_size_hint(block.size());
    m.dag(block, graph);
    Route route;
    m.calc(block, graph, route);
    return route;
}

inline std::vector<std::string> strings(const std::vector<std::string_view>& views) {
    return {views.begin(), views.end()};
}

inline std::string joined(const std::vector<std::string_view>& views) {
    std::string out;
    for (auto v : views) out += v;
    return out;
}

}  // namespace morvik::testing
