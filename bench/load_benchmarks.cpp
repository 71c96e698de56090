// Time to build a segmenter from the default dictionary, as every client
// pays it once at start-up.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "morvik.h"

namespace {

std::string dictionary_path() {
    const char* from_environment = std::getenv("MORVIK_DICT");
    return from_environment != nullptr && *from_environment != '\0' ? from_environment : MORVIK_BENCH_DICT_FILE;
}

void with_dict_benchmark(benchmark::State& state) {
    const std::string path = dictionary_path();
    std::error_code error;
    const auto size = std::filesystem::file_size(path, error);
    if (error) {
        state.SkipWithError(("no dictionary at " + path).c_str());
        return;
    }
    for (auto _ : state) {
        Morvik* segmenter = morvik_with_dict(path.c_str());
        if (segmenter == nullptr) {
            state.SkipWithError(("cannot load " + path).c_str());
            break;
        }
        benchmark::DoNotOptimize(segmenter);
        morvik_free(segmenter);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

}  // namespace

BENCHMARK(with_dict_benchmark)->Name("morvik_with_dict/default_dict")->Unit(benchmark::kMillisecond);
