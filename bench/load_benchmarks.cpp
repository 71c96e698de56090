// Time to build a segmenter from the default dictionary, as every client
// pays it once at start-up: from its text (as it is, and its lines shuffled,
// as a user's own dictionary may come), from its compiled form (mapped),
// the compiled form with a 1,000-line user dictionary on top, and the
// compiled form copied onto an empty segmenter instead of mapped; and a
// million words added one by one over the compiled form.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "morvik.h"

namespace {

std::string dictionary_path() {
    const char* from_environment = std::getenv("MORVIK_DICT");
    return from_environment != nullptr && *from_environment != '\0' ? from_environment : MORVIK_BENCH_DICT_FILE;
}

// A user dictionary of 1,000 new words, written once.
std::string user_dictionary_path() {
    static const std::string path = [] {
        const std::filesystem::path p = std::filesystem::temp_directory_path() / "morvik-bench-user-dict.txt";
        std::ofstream out(p, std::ios::binary);
        for (int i = 0; i < 1000; ++i) {
            // Two ideographs from a block the default dictionary hardly uses,
            // and a Latin suffix that keeps every word new.
            const char32_t c = 0x9F00 + static_cast<char32_t>(i % 160);
            out << static_cast<char>(0xE0 | (c >> 12)) << static_cast<char>(0x80 | ((c >> 6) & 0x3F))
                << static_cast<char>(0x80 | (c & 0x3F)) << "词" << i << ' ' << (i % 50 + 1) << " nz\n";
        }
        return p.string();
    }();
    return path;
}

// The default dictionary's lines in an order of a fixed seed, written once:
// the loader sorts them, where it only checks the order of the file itself.
std::string shuffled_dictionary_path() {
    static const std::string path = [] {
        std::ifstream in(dictionary_path(), std::ios::binary);
        // Without it, the load reports the missing file.
        if (!in) return dictionary_path();
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(std::move(line));
        std::shuffle(lines.begin(), lines.end(), std::mt19937(7));
        // Written under a name of its own, then renamed over the
        // shared one: a run beside this one never reads a file half written.
        const std::filesystem::path p = std::filesystem::temp_directory_path() / "morvik-bench-shuffled-dict.txt";
        std::filesystem::path own = p;
        own += ".";
        own += std::to_string(std::random_device{}());
        {
            std::ofstream out(own, std::ios::binary);
            for (const std::string& line : lines) out << line << '\n';
        }
        std::filesystem::rename(own, p);
        return p.string();
    }();
    return path;
}

void load(benchmark::State& state, const std::string& path, bool with_user_dictionary) {
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        state.SkipWithError(("no dictionary at " + path).c_str());
        return;
    }
    const std::string user = with_user_dictionary ? user_dictionary_path() : std::string();
    for (auto _ : state) {
        Morvik* segmenter = morvik_with_dict(path.c_str());
        if (segmenter == nullptr) {
            state.SkipWithError(("cannot load " + path).c_str());
            break;
        }
        if (with_user_dictionary) morvik_load_dict(segmenter, user.c_str());
        benchmark::DoNotOptimize(segmenter);
        morvik_free(segmenter);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void with_dict_benchmark(benchmark::State& state) { load(state, dictionary_path(), false); }

void shuffled_dict_benchmark(benchmark::State& state) { load(state, shuffled_dictionary_path(), false); }

// The compiled default dictionary the build wrote beside the library.
void compiled_benchmark(benchmark::State& state) { load(state, MORVIK_BENCH_COMPILED_DICT_FILE, false); }

void compiled_with_user_dictionary_benchmark(benchmark::State& state) {
    load(state, MORVIK_BENCH_COMPILED_DICT_FILE, true);
}

// morvik_empty then morvik_load_dict: the entries copied out of the file,
// which is read whole and its checksum verified, with nothing left mapped.
void compiled_copied_benchmark(benchmark::State& state) {
    const std::string path = MORVIK_BENCH_COMPILED_DICT_FILE;
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        state.SkipWithError(("no dictionary at " + path).c_str());
        return;
    }
    for (auto _ : state) {
        Morvik* segmenter = morvik_empty();
        morvik_load_dict(segmenter, path.c_str());
        benchmark::DoNotOptimize(segmenter);
        morvik_free(segmenter);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

// The resident set in bytes where /proc tells it, else 0.
double resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    double pages = 0, resident = 0;
    if (!(statm >> pages >> resident)) return 0;
    return resident * 4096;
}

std::string utf8_of(char32_t c) {
    return {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
            static_cast<char>(0x80 | (c & 0x3F))};
}

// A million two-ideograph words added over the compiled default
// dictionary: in turns (the k-th second character of every first one
// before the next of any, the order that leaves the most of a double
// array free) or shuffled. added_MB is the growth of the resident set.
void add_words_benchmark(benchmark::State& state) {
    std::vector<std::string> words;
    for (char32_t j = 0; j < 1000; ++j) {
        for (char32_t i = 0; i < 1000; ++i) words.push_back(utf8_of(0x4E00 + i) + utf8_of(0x4E00 + j));
    }
    if (state.range(0) == 0) std::shuffle(words.begin(), words.end(), std::mt19937(7));
    double added = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Morvik* segmenter = morvik_with_dict(MORVIK_BENCH_COMPILED_DICT_FILE);
        if (segmenter == nullptr) {
            state.SkipWithError("cannot load " MORVIK_BENCH_COMPILED_DICT_FILE);
            break;
        }
        const double before = resident_bytes();
        state.ResumeTiming();
        for (const auto& w : words) morvik_add_word(segmenter, w.data(), w.size(), 1, nullptr, 0);
        state.PauseTiming();
        added = resident_bytes() - before;
        morvik_free(segmenter);
        state.ResumeTiming();
    }
    state.counters["added_MB"] = added / 1e6;
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * words.size()));
}

}  // namespace

BENCHMARK(add_words_benchmark)
    ->Name("morvik_add_word/compiled_default_dict+1M_words_in_turns")
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(add_words_benchmark)
    ->Name("morvik_add_word/compiled_default_dict+1M_words_shuffled")
    ->Arg(0)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(with_dict_benchmark)->Name("morvik_with_dict/default_dict")->Unit(benchmark::kMillisecond);
BENCHMARK(shuffled_dict_benchmark)->Name("morvik_with_dict/default_dict_shuffled")->Unit(benchmark::kMillisecond);
BENCHMARK(compiled_benchmark)->Name("morvik_with_dict/compiled_default_dict")->Unit(benchmark::kMillisecond);
BENCHMARK(compiled_with_user_dictionary_benchmark)
    ->Name("morvik_with_dict/compiled_default_dict+1000_user_words")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(compiled_copied_benchmark)
    ->Name("morvik_load_dict/compiled_default_dict_onto_morvik_empty")
    ->Unit(benchmark::kMillisecond);
