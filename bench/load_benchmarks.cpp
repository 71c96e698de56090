// Time to build a segmenter from the default dictionary, as every client
// pays it once at start-up: from its text, from its compiled form (mapped),
// the compiled form with a 1,000-line user dictionary on top, and the
// compiled form copied onto an empty segmenter instead of mapped.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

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

}  // namespace

BENCHMARK(with_dict_benchmark)->Name("morvik_with_dict/default_dict")->Unit(benchmark::kMillisecond);
BENCHMARK(compiled_benchmark)->Name("morvik_with_dict/compiled_default_dict")->Unit(benchmark::kMillisecond);
BENCHMARK(compiled_with_user_dictionary_benchmark)
    ->Name("morvik_with_dict/compiled_default_dict+1000_user_words")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(compiled_copied_benchmark)
    ->Name("morvik_load_dict/compiled_default_dict_onto_morvik_empty")
    ->Unit(benchmark::kMillisecond);
