// Keyword extraction through the C interface: making and freeing a TF-IDF
// extractor (the built-in IDF table is constant data, so this is what a
// short-lived caller pays per extractor), and
// TF-IDF and TextRank extraction from one news-length document, the first
// 30 lines of the PKU test sentences (a generated text of similar size when
// the file is absent). Freeing the returned lists is part of the cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "morvik.h"

namespace {

constexpr int kDocumentLines = 30;
constexpr std::uint64_t kTopK = 20;

std::string path_from_environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

struct KeywordInput {
    std::unique_ptr<Morvik, void (*)(Morvik*)> segmenter{nullptr, morvik_free};
    std::string document;
    std::string problem;  // why the benchmarks cannot run, if they cannot
};

// The first lines of the text file, their CR LF ends made LF, as one
// document.
std::string first_lines(const std::string& path, int count) {
    std::ifstream in(path, std::ios::binary);
    std::string document, line;
    for (int i = 0; i < count && std::getline(in, line); ++i) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        document += line;
        document += '\n';
    }
    return document;
}

const KeywordInput& keyword_input() {
    static const KeywordInput input = [] {
        KeywordInput made;
        const std::string dictionary = path_from_environment("MORVIK_DICT", MORVIK_BENCH_DICT_FILE);
        made.segmenter.reset(morvik_with_dict(dictionary.c_str()));
        if (!made.segmenter) {
            made.problem = "cannot load dictionary " + dictionary;
            return made;
        }
        made.document = first_lines(path_from_environment("MORVIK_BENCH_TEXT", MORVIK_BENCH_TEXT_FILE),
                                    kDocumentLines);
        if (made.document.empty()) {
            // About the size of 30 news sentences, repeating a few of them.
            const std::string sentences =
                "中国人民进入了向现代化建设第三步战略目标迈进的新征程。"
                "新能源汽车产销量持续增长，出口也创下新高。"
                "研究人员认为，产业链的完善推动了经济的发展。\n";
            while (made.document.size() < 6000) made.document += sentences;
        }
        return made;
    }();
    return input;
}

const char* const kNounsAndVerbs[] = {"n", "ns", "nr", "vn", "v"};

void tfidf_new_benchmark(benchmark::State& state) {
    const KeywordInput& input = keyword_input();
    if (!input.problem.empty()) {
        state.SkipWithError(input.problem.c_str());
        return;
    }
    // Timing is not paused around the free: pausing costs more than the
    // pair of calls.
    for (auto _ : state) {
        MorvikTFIDF* extractor = morvik_tfidf_new(input.segmenter.get());
        benchmark::DoNotOptimize(extractor);
        morvik_tfidf_free(extractor);
    }
}

// allowed: whether to keep only the nouns and verbs of kNounsAndVerbs.
void tfidf_extract_benchmark(benchmark::State& state, bool allowed) {
    const KeywordInput& input = keyword_input();
    if (!input.problem.empty()) {
        state.SkipWithError(input.problem.c_str());
        return;
    }
    MorvikTFIDF* extractor = morvik_tfidf_new(input.segmenter.get());
    std::int64_t keywords = 0;
    for (auto _ : state) {
        CMorvikWords* result = morvik_tfidf_extract(
            extractor, input.document.data(), input.document.size(), kTopK,
            allowed ? kNounsAndVerbs : nullptr, allowed ? std::size(kNounsAndVerbs) : 0);
        benchmark::DoNotOptimize(result);
        keywords = static_cast<std::int64_t>(result->len);
        morvik_words_free(result);
    }
    morvik_tfidf_free(extractor);
    state.counters["keywords"] = static_cast<double>(keywords);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.document.size()));
}

void textrank_extract_benchmark(benchmark::State& state, bool allowed) {
    const KeywordInput& input = keyword_input();
    if (!input.problem.empty()) {
        state.SkipWithError(input.problem.c_str());
        return;
    }
    std::int64_t keywords = 0;
    for (auto _ : state) {
        CMorvikWords* result = morvik_textrank_extract(
            input.segmenter.get(), input.document.data(), input.document.size(), kTopK,
            allowed ? kNounsAndVerbs : nullptr, allowed ? std::size(kNounsAndVerbs) : 0);
        benchmark::DoNotOptimize(result);
        keywords = static_cast<std::int64_t>(result->len);
        morvik_words_free(result);
    }
    state.counters["keywords"] = static_cast<double>(keywords);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.document.size()));
}

}  // namespace

BENCHMARK(tfidf_new_benchmark)->Name("morvik_tfidf_new/builtin_table")->Unit(benchmark::kNanosecond);
BENCHMARK_CAPTURE(tfidf_extract_benchmark, all_tags, false)
    ->Name("morvik_tfidf_extract/news/all_tags")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(tfidf_extract_benchmark, nouns_verbs, true)
    ->Name("morvik_tfidf_extract/news/nouns_verbs")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(textrank_extract_benchmark, all_tags, false)
    ->Name("morvik_textrank_extract/news/all_tags")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(textrank_extract_benchmark, nouns_verbs, true)
    ->Name("morvik_textrank_extract/news/nouns_verbs")
    ->Unit(benchmark::kMicrosecond);
