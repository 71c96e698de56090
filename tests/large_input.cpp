// One very large text in a single morvik_cut call. The words must join to
// the text, which is checked by length and hash while they are read, so
// that no second copy of the text is kept; the peak memory of the process
// is reported as a multiple of the text's size.
//
//   large_input DICT MEGABYTES KIND
//
// KIND is "mixed" (sentences of dictionary words, characters the
// dictionary lacks, Latin words, numbers, punctuation and line breaks) or
// "block" (ideographs without a single break: one block of the whole size,
// the worst case for the word graph and the route). When the environment
// variable MORVIK_LARGE_TESTS is not 1, sizes of 100 MB and more are
// skipped with exit code 77.
#include <sys/resource.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "morvik.h"

namespace {

constexpr int kSkipped = 77;

// A small deterministic generator, the same on every platform.
struct Lcg {
    std::uint64_t state;
    std::uint32_t next() {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state >> 33);
    }
    std::size_t below(std::size_t n) { return next() % n; }
};

struct Fnv {
    std::uint64_t h = 1469598103934665603ULL;
    void add(const char* p, std::size_t n) {
        for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(p[i])) * 1099511628211ULL;
    }
};

std::string utf8(char32_t cp) {
    std::string s;
    if (cp < 0x800) {
        s += static_cast<char>(0xC0 | (cp >> 6));
    } else {
        s += static_cast<char>(0xE0 | (cp >> 12));
        s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    }
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
}

bool all_ideographs(const std::string& w) {
    if (w.empty() || w.size() % 3 != 0) return false;
    for (std::size_t i = 0; i < w.size(); i += 3) {
        const auto b = static_cast<unsigned char>(w[i]);
        if (b < 0xE4 || b > 0xE9) return false;  // U+4E00..U+9FFF
    }
    return true;
}

// The ideograph words of the dictionary file, for building the text.
std::vector<std::string> dictionary_words(const char* path) {
    std::vector<std::string> words;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::string w = line.substr(0, line.find(' '));
        if (all_ideographs(w)) words.push_back(std::move(w));
    }
    return words;
}

std::string make_text(const std::vector<std::string>& words, std::size_t size, bool mixed) {
    static const char* const kLatin[] = {"Morvik", "PHP", "FFI", "2024", "3.14", "C++", "100%", "x86-64"};
    static const char* const kPunct[] = {"，", "。", "、", "！", "？", "；", "：", " ", ", ", "“", "”"};
    Lcg rng{42};
    std::string text;
    text.reserve(size + 64);
    std::size_t since_break = 0;
    while (text.size() < size) {
        const std::size_t r = rng.below(100);
        if (!mixed || r < 70) {
            text += words[rng.below(words.size())];
        } else if (r < 82) {
            text += utf8(static_cast<char32_t>(0x4E00 + rng.below(0x51A5)));  // often unknown: the HMM's
        } else if (r < 86) {
            text += kLatin[rng.below(std::size(kLatin))];
        } else {
            text += kPunct[rng.below(std::size(kPunct))];
        }
        if (mixed && ++since_break == 60) {
            text += rng.below(4) == 0 ? "\r\n" : "\n";
            since_break = 0;
        }
    }
    // Cut back to a character boundary at or below the size.
    std::size_t end = size;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    text.resize(end);
    return text;
}

// Resident memory now, and its peak so far, in bytes.
std::size_t current_rss() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long pages_total = 0, pages_resident = 0;
    const int got = std::fscanf(f, "%lu %lu", &pages_total, &pages_resident);
    std::fclose(f);
    return got == 2 ? pages_resident * 4096UL : 0;
}

std::size_t peak_rss() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
#ifdef __APPLE__
    return static_cast<std::size_t>(usage.ru_maxrss);  // bytes there
#else
    return static_cast<std::size_t>(usage.ru_maxrss) * 1024;  // kilobytes
#endif
}

double mb(std::size_t bytes) { return static_cast<double>(bytes) / (1 << 20); }

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[3], "mixed") != 0 && std::strcmp(argv[3], "block") != 0)) {
        std::fprintf(stderr, "usage: large_input DICT MEGABYTES mixed|block\n");
        return 2;
    }
    const std::size_t megabytes = std::strtoull(argv[2], nullptr, 10);
    const bool mixed = std::strcmp(argv[3], "mixed") == 0;
    const char* large = std::getenv("MORVIK_LARGE_TESTS");
    if (megabytes >= 100 && !(large && std::strcmp(large, "1") == 0)) {
        std::printf("large_input: %zu MB skipped (set MORVIK_LARGE_TESTS=1 to run it)\n", megabytes);
        return kSkipped;
    }

    Morvik* m = morvik_with_dict(argv[1]);
    if (!m) return 2;
    const std::vector<std::string> words = dictionary_words(argv[1]);
    if (words.empty()) return 2;
    const std::string text = make_text(words, megabytes << 20, mixed);
    Fnv expected;
    expected.add(text.data(), text.size());
    const std::size_t rss_before = current_rss();

    const auto start = std::chrono::steady_clock::now();
    CMorvikWords* list = morvik_cut(m, text.data(), text.size(), true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::size_t peak = peak_rss();

    Fnv got;
    std::uint64_t length = 0, empty_words = 0;
    for (std::uint64_t i = 0; i < list->len; ++i) {
        got.add(list->words[i].data, static_cast<std::size_t>(list->words[i].len));
        length += list->words[i].len;
        empty_words += list->words[i].len == 0;
    }
    const std::uint64_t count = list->len;
    morvik_words_free(list);
    morvik_free(m);

    std::printf("large_input: %.1f MB %s text, %llu words in %.2f s; peak RSS %.0f MB = %.1f x the text "
                "(%.0f MB before the cut: text and dictionary)\n",
                mb(text.size()), argv[3], static_cast<unsigned long long>(count), seconds, mb(peak),
                static_cast<double>(peak) / static_cast<double>(text.size()), mb(rss_before));
    int status = 0;
    if (length != text.size() || got.h != expected.h) {
        std::fprintf(stderr, "large_input: the words do not join to the text (%llu of %zu bytes)\n",
                     static_cast<unsigned long long>(length), text.size());
        status = 1;
    }
    if (empty_words != 0) {
        std::fprintf(stderr, "large_input: %llu empty words\n", static_cast<unsigned long long>(empty_words));
        status = 1;
    }
    return status;
}
