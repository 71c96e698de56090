// The trie on its own: building it from the default dictionary's words,
// the prefix walks of a cut over a text, and keys stored one by one, with
// the trie's size and the placement work as counters.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <random>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/trie/double_array_trie.hpp"
#include "engine/text/utf8.hpp"

namespace {

// Times the trie apart from the segmenter: building it from the dictionary's words, and walking it
// from each character of a text. Both benchmarks take their keys from words(), which loads, sorts
// and strips duplicates once, before the timed loops. Each ends by reporting the size counters of
// the trie it used.
std::string read_all(const char* variable, const char* fallback) {
    const char* from_environment = std::getenv(variable);
    std::ifstream in(from_environment != nullptr && *from_environment != '\0' ? from_environment : fallback,
                     std::ios::binary);
    std::ostringstream out;
    // A file that did not open inserts nothing, so the caller gets an empty string rather than an
    // error.
    out << in.rdbuf();
    return out.str();
}

struct Words {
    std::string text;
    std::vector<std::pair<std::string_view, std::int32_t>> keys;  // sorted, unique
    std::vector<std::uint64_t> freqs;  // by value, as the segmenter weighs its words
};

const Words& words() {
    static const Words made = [] {
        Words w;
        w.text = read_all("MORVIK_DICT", MORVIK_BENCH_DICT_FILE);
        std::string_view rest = w.text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            const std::string_view line = rest.substr(0, end);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            const std::size_t word_end = std::min(line.find_first_of(" \t\r"), line.size());
            const std::string_view word = line.substr(0, word_end);
            if (word.empty()) continue;
            w.keys.emplace_back(word, static_cast<std::int32_t>(w.keys.size()));
            std::uint64_t freq = 0;
            const std::size_t digits = line.find_first_not_of(" \t", word_end);
            if (digits != std::string_view::npos) std::from_chars(line.data() + digits, line.data() + line.size(), freq);
            w.freqs.push_back(freq);
        }
        std::sort(w.keys.begin(), w.keys.end());
        w.keys.erase(std::unique(w.keys.begin(), w.keys.end(),
                                 [](const auto& a, const auto& b) { return a.first == b.first; }),
                     w.keys.end());
        return w;
    }();
    return made;
}

void report_size(benchmark::State& state, const morvik::DoubleArrayTrie& trie) {
    state.counters["cells"] = static_cast<double>(trie.cell_count());
    // Megabytes of 1,000,000 bytes, not 1,048,576.
    state.counters["trie_MB"] = static_cast<double>(trie.memory_bytes()) / 1e6;
    state.counters["placement_work"] = static_cast<double>(trie.placement_work());
}

void trie_build(benchmark::State& state) {
    const Words& w = words();
    morvik::DoubleArrayTrie trie;
    for (auto _ : state) {
        trie.build(w.keys, w.freqs);
        benchmark::ClobberMemory();
    }
    report_size(state, trie);
}

// The walks a cut makes: one from every character of the text.
void trie_walks(benchmark::State& state) {
    const Words& w = words();
    const std::string text = read_all("MORVIK_BENCH_TEXT", MORVIK_BENCH_TEXT_FILE);
    morvik::DoubleArrayTrie trie;
    trie.build(w.keys, w.freqs);
    const morvik::DoubleArrayTrie::Walker walker(trie);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    for (auto _ : state) {
        std::size_t matches = 0;
        for (std::size_t i = 0; i < text.size(); i += morvik::utf8::char_len(bytes[i])) {
            walker.prefix_matches(bytes + i, text.size() - i,
                                  [&](std::int32_t, std::size_t) { ++matches; });
        }
        benchmark::DoNotOptimize(matches);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    report_size(state, trie);
}

// A million two-character words stored one by one: in turns (the k-th
// continuation of every first character before the next of any, the order
// that leaves the most cells free) or shuffled. cells_per_key and
// vs_build (the cells against a build from the same keys) say what they
// cost.
std::vector<std::string> two_char_words(bool in_turns) {
    std::vector<std::string> out;
    constexpr std::uint32_t kSide = 1000;
    out.reserve(std::size_t{kSide} * kSide);
    std::string word;
    for (std::uint32_t j = 0; j < kSide; ++j) {
        for (std::uint32_t i = 0; i < kSide; ++i) {
            word.clear();
            morvik::trie_chars::append(word, 0x4E00 + i);
            morvik::trie_chars::append(word, 0x4E00 + j);
            out.push_back(word);
        }
    }
    if (!in_turns) std::shuffle(out.begin(), out.end(), std::mt19937(7));
    return out;
}

void trie_store(benchmark::State& state) {
    const std::vector<std::string> keys = two_char_words(state.range(0) != 0);
    morvik::DoubleArrayTrie trie;
    for (auto _ : state) {
        trie = morvik::DoubleArrayTrie();
        for (std::size_t i = 0; i < keys.size(); ++i) trie.store(keys[i], static_cast<std::int32_t>(i));
        benchmark::ClobberMemory();
    }
    std::vector<std::pair<std::string_view, std::int32_t>> sorted;
    for (std::size_t i = 0; i < keys.size(); ++i) sorted.emplace_back(keys[i], static_cast<std::int32_t>(i));
    std::sort(sorted.begin(), sorted.end());
    morvik::DoubleArrayTrie built;
    built.build(sorted);
    report_size(state, trie);
    state.counters["cells_per_key"] = static_cast<double>(trie.cell_count()) / static_cast<double>(keys.size());
    state.counters["vs_build"] = static_cast<double>(trie.cell_count()) / static_cast<double>(built.cell_count());
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keys.size()));
}

}  // namespace

BENCHMARK(trie_store)->Name("trie/store/in_turns")->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(trie_store)->Name("trie/store/shuffled")->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(trie_build)->Name("trie/build/default_dict")->Unit(benchmark::kMillisecond);
BENCHMARK(trie_walks)->Name("trie/walks")->Unit(benchmark::kMillisecond);
