// A small program that makes one pass of one operation over a text, for
// instruction counts (cachegrind, callgrind) and for the memory one call
// needs. bench/instructions_per_byte.sh runs it.
//
//   cut_driver MODE TEXT [--whole] [--dry] [--han-only] [--repeat-to MB] [--dict PATH]
//
// MODE: icu (over UTF-16), icu_utext (through a UText), hmm, no_hmm, full,
// search, tag, tokenize, tokenize_search (all but no_hmm and full with the
// HMM).
// Line by line unless --whole. --dry does everything but the cutting (the
// baseline to subtract). --han-only keeps only the Han characters
// (U+4E00..U+9FFF) of the text; --repeat-to repeats it to at least MB
// megabytes. It prints the bytes cut, the pieces
// returned and, with --whole, the peak resident memory the call added as a
// multiple of the input.
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>

#include "bench_input.hpp"
#include "icu_word_break.hpp"
#include "morvik.h"

namespace {

// Resident memory now, in bytes.
long long resident_bytes() {
    std::ifstream statm("/proc/self/statm");
    long long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// Restarts the kernel's record of the highest resident memory (VmHWM), so
// that the dictionary's loading does not count as the call's peak.
void reset_peak() {
    std::ofstream clear_refs("/proc/self/clear_refs");
    clear_refs << "5";
}

// The highest resident memory since reset_peak(), in bytes.
long long peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            long long kb = 0;
            status >> kb;
            return kb * 1024;
        }
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

std::string han_only(std::string_view text) {
    std::string kept;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t len = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        // U+4E00..U+9FFF: lead bytes E4..E9.
        if (len == 3 && lead >= 0xE4 && lead <= 0xE9 && i + 3 <= text.size()) kept.append(text, i, 3);
        i += len;
    }
    return kept;
}

std::int64_t cut(const Morvik* m, morvik_bench::IcuWordBreak& icu, const std::string& mode,
                 std::string_view text) {
    if (mode == "icu") return icu.count_words(text);
    if (mode == "icu_utext") return icu.count_words_utext(text);
    CMorvikWords* words = nullptr;
    if (mode == "hmm") words = morvik_cut(m, text.data(), text.size(), true);
    else if (mode == "no_hmm") words = morvik_cut(m, text.data(), text.size(), false);
    else if (mode == "full") words = morvik_cut_all(m, text.data(), text.size());
    else if (mode == "search") words = morvik_cut_for_search(m, text.data(), text.size(), true);
    else if (mode == "tag") {
        CMorvikTags* tags = morvik_tag(m, text.data(), text.size(), true);
        if (!tags) return -1;
        const auto n = static_cast<std::int64_t>(tags->len);
        morvik_tags_free(tags);
        return n;
    }
    else if (mode == "tokenize" || mode == "tokenize_search") {
        CMorvikTokens* tokens = morvik_tokenize(m, text.data(), text.size(), mode == "tokenize" ? 0 : 1, true);
        if (!tokens) return -1;
        const auto n = static_cast<std::int64_t>(tokens->len);
        morvik_tokens_free(tokens);
        return n;
    }
    if (!words) return -1;
    const auto n = static_cast<std::int64_t>(words->len);
    morvik_words_free(words);
    return n;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: cut_driver MODE TEXT [--whole] [--dry] [--han-only] "
                             "[--repeat-to MB] [--dict PATH]\n");
        return 2;
    }
    const std::string mode = argv[1];
    bool whole = false, dry = false, han = false;
    double repeat_to_mb = 0;
    std::string dict = MORVIK_BENCH_DICT_FILE;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--whole") whole = true;
        else if (arg == "--dry") dry = true;
        else if (arg == "--han-only") han = true;
        else if (arg == "--repeat-to" && i + 1 < argc) repeat_to_mb = std::atof(argv[++i]);
        else if (arg == "--dict" && i + 1 < argc) dict = argv[++i];
        else {
            std::fprintf(stderr, "cut_driver: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    if (mode != "icu" && mode != "icu_utext" && mode != "hmm" && mode != "no_hmm" && mode != "full" && mode != "search" &&
        mode != "tag" && mode != "tokenize" && mode != "tokenize_search") {
        std::fprintf(stderr, "cut_driver: unknown mode %s\n", mode.c_str());
        return 2;
    }
    std::string text;
    if (!morvik_bench::read_file(argv[2], text)) {
        std::fprintf(stderr, "cut_driver: cannot read %s\n", argv[2]);
        return 1;
    }
    if (han) text = han_only(text);
    if (repeat_to_mb > 0 && !text.empty()) {
        const auto target = static_cast<std::size_t>(repeat_to_mb * 1024 * 1024);
        const std::string once = text;
        while (text.size() < target) text += once;
    }

    Morvik* m = nullptr;
    if (mode != "icu" && mode != "icu_utext") {
        m = morvik_with_dict(dict.c_str());
        if (!m) return 1;
    }
    morvik_bench::IcuWordBreak icu;
    if (!icu.problem().empty()) {
        std::fprintf(stderr, "cut_driver: %s\n", icu.problem().c_str());
        return 1;
    }

    std::int64_t pieces = 0;
    reset_peak();
    const long long before = resident_bytes();
    if (!dry) {
        if (whole) {
            pieces = cut(m, icu, mode, text);
        } else {
            for (std::string_view line : morvik_bench::split_lines(text)) pieces += cut(m, icu, mode, line);
        }
    }
    const long long peak = peak_resident_bytes();
    std::printf("bytes %zu pieces %lld", text.size(), static_cast<long long>(pieces));
    if (whole) std::printf(" peak_delta %.2fx", static_cast<double>(peak - before) / static_cast<double>(text.size()));
    std::printf("\n");
    morvik_free(m);
    return 0;
}
