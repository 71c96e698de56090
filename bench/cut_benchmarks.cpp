// Throughput of the cuts, the search cut, tokenizing and tagging over a
// realistic text (see bench_input.hpp), with ICU's word BreakIterator over
// the same text as the yardstick: over UTF-16 (each piece converted first),
// and through a UText over the UTF-8 bytes. Each operation runs over the text line by
// line, as a client cutting a document would, and over the whole text in one
// call. Freeing the returned lists is part of the measured cost.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string_view>
#include <vector>

#include "bench_input.hpp"
#include "icu_word_break.hpp"
#include "morvik.h"

namespace {

using morvik_bench::cut_input;
using morvik_bench::CutInput;

enum class CutMode { icu_word_break, icu_utext, precise_hmm, precise_no_hmm, full, search_hmm, tokenize_hmm, tokenize_search_hmm, tag_hmm };
enum class Pieces { lines, whole };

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
        case CutMode::icu_word_break: {
            static morvik_bench::IcuWordBreak icu;
            return icu.count_words(text);
        }
        case CutMode::icu_utext: {
            static morvik_bench::IcuWordBreak icu;
            return icu.count_words_utext(text);
        }
        case CutMode::precise_hmm: return words(morvik_cut(segmenter, text.data(), text.size(), true));
        case CutMode::precise_no_hmm: return words(morvik_cut(segmenter, text.data(), text.size(), false));
        case CutMode::full: return words(morvik_cut_all(segmenter, text.data(), text.size()));
        case CutMode::search_hmm:
            return words(morvik_cut_for_search(segmenter, text.data(), text.size(), true));
        case CutMode::tokenize_hmm:
        case CutMode::tokenize_search_hmm: {
            const int32_t tokenize_mode = mode == CutMode::tokenize_hmm ? 0 : 1;
            CMorvikTokens* result = morvik_tokenize(segmenter, text.data(), text.size(), tokenize_mode, true);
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

    // Each round times a pass of ICU's word BreakIterator over the same
    // pieces, both ways, just before the library's pass, so that all see the
    // same load of a shared machine; each ratio is the median of the
    // rounds'. Only the library's pass counts as the benchmark's time.
    using Clock = std::chrono::steady_clock;
    const bool beside_icu = mode != CutMode::icu_word_break && mode != CutMode::icu_utext;
    std::vector<double> ratios, utext_ratios;
    std::int64_t words = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        if (beside_icu) {
            for (std::string_view text : texts) cut_once(nullptr, text, CutMode::icu_word_break);
        }
        const Clock::time_point utf16_end = Clock::now();
        if (beside_icu) {
            for (std::string_view text : texts) cut_once(nullptr, text, CutMode::icu_utext);
        }
        const Clock::time_point middle = Clock::now();
        for (std::string_view text : texts) words += cut_once(input.segmenter.get(), text, mode);
        const Clock::time_point end = Clock::now();
        const double own = std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(own);
        if (beside_icu && own > 0) {
            ratios.push_back(std::chrono::duration<double>(utf16_end - start).count() / own);
            utext_ratios.push_back(std::chrono::duration<double>(middle - utf16_end).count() / own);
        }
    }
    state.SetBytesProcessed(state.iterations() * bytes);
    state.SetItemsProcessed(words);
    state.SetLabel(input.origin);
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        state.counters["vs_icu"] = ratios[ratios.size() / 2];
        std::sort(utext_ratios.begin(), utext_ratios.end());
        state.counters["vs_icu_utext"] = utext_ratios[utext_ratios.size() / 2];
    }
}

const bool registered = [] {
    struct Variant {
        const char* name;
        CutMode mode;
        Pieces pieces;
    };
    const Variant variants[] = {
        {"icu_word_break/lines", CutMode::icu_word_break, Pieces::lines},
        {"icu_word_break/whole", CutMode::icu_word_break, Pieces::whole},
        {"icu_word_break/utext/lines", CutMode::icu_utext, Pieces::lines},
        {"icu_word_break/utext/whole", CutMode::icu_utext, Pieces::whole},
        {"morvik_cut/hmm/lines", CutMode::precise_hmm, Pieces::lines},
        {"morvik_cut/hmm/whole", CutMode::precise_hmm, Pieces::whole},
        {"morvik_cut/no_hmm/lines", CutMode::precise_no_hmm, Pieces::lines},
        {"morvik_cut/no_hmm/whole", CutMode::precise_no_hmm, Pieces::whole},
        {"morvik_cut_all/lines", CutMode::full, Pieces::lines},
        {"morvik_cut_all/whole", CutMode::full, Pieces::whole},
        {"morvik_cut_for_search/hmm/lines", CutMode::search_hmm, Pieces::lines},
        {"morvik_cut_for_search/hmm/whole", CutMode::search_hmm, Pieces::whole},
        {"morvik_tokenize/default/hmm/lines", CutMode::tokenize_hmm, Pieces::lines},
        {"morvik_tokenize/default/hmm/whole", CutMode::tokenize_hmm, Pieces::whole},
        {"morvik_tokenize/search/hmm/lines", CutMode::tokenize_search_hmm, Pieces::lines},
        {"morvik_tokenize/search/hmm/whole", CutMode::tokenize_search_hmm, Pieces::whole},
        {"morvik_tag/hmm/lines", CutMode::tag_hmm, Pieces::lines},
        {"morvik_tag/hmm/whole", CutMode::tag_hmm, Pieces::whole},
    };
    for (const Variant& variant : variants) {
        benchmark::RegisterBenchmark(variant.name, cut_benchmark, variant.mode, variant.pieces)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime();
    }
    return true;
}();

}  // namespace
