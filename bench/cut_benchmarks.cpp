// Throughput of the cuts, the search cut, tokenizing and tagging over a
// realistic text: the PKU test sentences when they are at hand, otherwise a
// generated mix of dictionary words, punctuation, ASCII and digits. Each
// operation runs over the text line by line, as a client cutting a document
// would, and over the whole text in one call.
// Freeing the returned lists is part of the measured cost.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "morvik.h"

namespace {

enum class CutMode { precise_hmm, precise_no_hmm, full, search_hmm, tokenize_search_hmm, tag_hmm };
enum class Pieces { lines, whole };

std::string path_from_environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

bool read_file(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// The first field of each dictionary line.
std::vector<std::string> dictionary_words(const std::string& dictionary) {
    std::vector<std::string> words;
    std::istringstream lines(dictionary);
    std::string line;
    while (std::getline(lines, line)) {
        const std::string word = line.substr(0, line.find_first_of(" \t\r"));
        if (!word.empty()) words.push_back(word);
    }
    if (words.empty()) words = {"我们", "北京", "大学", "研究", "生命", "起源", "中国", "人民"};
    return words;
}

// About target_size bytes, the same on every platform: a fixed linear
// congruential generator rather than a library distribution.
std::string generated_text(const std::vector<std::string>& words, std::size_t target_size) {
    static const char* const punctuation[] = {"，", "。", "、", "；", "：", "？", "！", "“", "”", "（", "）"};
    static const char* const ascii[] = {"PHP", "FFI", "Morvik", "UTF-8", "iPhone", "C++20", "hello"};
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return (state >> 33) % bound;
    };
    std::string text;
    text.reserve(target_size + 256);
    while (text.size() < target_size) {
        const std::uint64_t pieces = 10 + next(40);
        for (std::uint64_t i = 0; i < pieces; ++i) {
            const std::uint64_t kind = next(100);
            if (kind < 75) text += words[next(words.size())];
            else if (kind < 87) text += punctuation[next(std::size(punctuation))];
            else if (kind < 93) text += ascii[next(std::size(ascii))];
            else if (kind < 98) text += std::to_string(next(100000));
            else text += ' ';
        }
        text += "。\n";
    }
    return text;
}

struct CutInput {
    std::unique_ptr<Morvik, void (*)(Morvik*)> segmenter{nullptr, morvik_free};
    std::string text;
    std::vector<std::string_view> lines;
    std::string origin;  // shown as the benchmark's label
    std::string problem;  // why the benchmarks cannot run, if they cannot
};

const CutInput& cut_input() {
    static const CutInput input = [] {
        CutInput made;
        const std::string dictionary_path = path_from_environment("MORVIK_DICT", MORVIK_BENCH_DICT_FILE);
        made.segmenter.reset(morvik_with_dict(dictionary_path.c_str()));
        if (!made.segmenter) {
            made.problem = "cannot load dictionary " + dictionary_path;
            return made;
        }
        const std::string text_path = path_from_environment("MORVIK_BENCH_TEXT", MORVIK_BENCH_TEXT_FILE);
        if (read_file(text_path, made.text) && !made.text.empty()) {
            made.origin = text_path.substr(text_path.find_last_of("/\\") + 1);
        } else {
            std::string dictionary;
            read_file(dictionary_path, dictionary);
            made.text = generated_text(dictionary_words(dictionary), 500 * 1024);
            made.origin = "generated";
        }
        std::string_view rest = made.text;
        while (!rest.empty()) {
            const std::size_t end = rest.find('\n');
            std::string_view line = rest.substr(0, end);
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            made.lines.push_back(line);
            rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        }
        return made;
    }();
    return input;
}

// One call as a client makes it, the release of its result included; the
// number of elements it returned.
std::int64_t cut_once(const Morvik* segmenter, std::string_view text, CutMode mode) {
    auto words = [](CMorvikWords* result) {
        benchmark::DoNotOptimize(result);
        const auto n = static_cast<std::int64_t>(result->len);
        morvik_words_free(result);
        return n;
    };
    switch (mode) {
        case CutMode::precise_hmm: return words(morvik_cut(segmenter, text.data(), text.size(), true));
        case CutMode::precise_no_hmm: return words(morvik_cut(segmenter, text.data(), text.size(), false));
        case CutMode::full: return words(morvik_cut_all(segmenter, text.data(), text.size()));
        case CutMode::search_hmm:
            return words(morvik_cut_for_search(segmenter, text.data(), text.size(), true));
        case CutMode::tokenize_search_hmm: {
            CMorvikTokens* result = morvik_tokenize(segmenter, text.data(), text.size(), 1, true);
            benchmark::DoNotOptimize(result);
            const auto n = static_cast<std::int64_t>(result->len);
            morvik_tokens_free(result);
            return n;
        }
        case CutMode::tag_hmm: {
            CMorvikTags* result = morvik_tag(segmenter, text.data(), text.size(), true);
            benchmark::DoNotOptimize(result);
            const auto n = static_cast<std::int64_t>(result->len);
            morvik_tags_free(result);
            return n;
        }
    }
    return 0;
}

void cut_benchmark(benchmark::State& state, CutMode mode, Pieces pieces) {
    const CutInput& input = cut_input();
    if (!input.problem.empty()) {
        state.SkipWithError(input.problem.c_str());
        return;
    }
    const std::vector<std::string_view> whole{input.text};
    const std::vector<std::string_view>& texts = pieces == Pieces::lines ? input.lines : whole;
    std::int64_t bytes = 0;
    for (std::string_view text : texts) bytes += static_cast<std::int64_t>(text.size());

    std::int64_t words = 0;
    for (auto _ : state) {
        for (std::string_view text : texts) words += cut_once(input.segmenter.get(), text, mode);
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(words);
    state.SetLabel(input.origin);
}

const bool registered = [] {
    struct Variant {
        const char* name;
        CutMode mode;
        Pieces pieces;
    };
    const Variant variants[] = {
        {"morvik_cut/hmm/lines", CutMode::precise_hmm, Pieces::lines},
        {"morvik_cut/hmm/whole", CutMode::precise_hmm, Pieces::whole},
        {"morvik_cut/no_hmm/lines", CutMode::precise_no_hmm, Pieces::lines},
        {"morvik_cut/no_hmm/whole", CutMode::precise_no_hmm, Pieces::whole},
        {"morvik_cut_all/lines", CutMode::full, Pieces::lines},
        {"morvik_cut_all/whole", CutMode::full, Pieces::whole},
        {"morvik_cut_for_search/hmm/lines", CutMode::search_hmm, Pieces::lines},
        {"morvik_cut_for_search/hmm/whole", CutMode::search_hmm, Pieces::whole},
        {"morvik_tokenize/search/hmm/lines", CutMode::tokenize_search_hmm, Pieces::lines},
        {"morvik_tokenize/search/hmm/whole", CutMode::tokenize_search_hmm, Pieces::whole},
        {"morvik_tag/hmm/lines", CutMode::tag_hmm, Pieces::lines},
        {"morvik_tag/hmm/whole", CutMode::tag_hmm, Pieces::whole},
    };
    for (const Variant& variant : variants) {
        benchmark::RegisterBenchmark(variant.name, cut_benchmark, variant.mode, variant.pieces)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
