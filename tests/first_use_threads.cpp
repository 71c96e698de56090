// Many threads at the very first use of the patterns and of STOP_WORDS, in
// a process that has not used them yet: each is built once, under a guard
// that is safe when threads arrive together, and what every thread
// computes with it (matches, cuts, stop-word answers) equals what one
// thread computes afterwards. Run as a program of its own (one ctest per mode) so that
// the first use is real; ./run test runs it under ThreadSanitizer as well.
//
//   first_use_threads exports DICT   through the C exports of the library
//   first_use_threads engine         the engine's accessors directly
#include <algorithm>
#include <atomic>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/keywords/keyword_extract.hpp"
#include "engine/text/patterns.hpp"
#include "morvik.h"

namespace {

constexpr int kThreadsPerTask = 6;

int failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::fprintf(stderr, "first_use_threads: %s\n", what.c_str());
        ++failures;
    }
}

// Runs every task on kThreadsPerTask threads, all released at once, and
// returns each thread's result by task.
std::vector<std::vector<std::string>> race(const std::vector<std::function<std::string()>>& tasks) {
    const int count = static_cast<int>(tasks.size()) * kThreadsPerTask;
    std::vector<std::vector<std::string>> results(tasks.size(), std::vector<std::string>(kThreadsPerTask));
    std::atomic<int> arrived{0};
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < count; ++i) {
        threads.emplace_back([&, i] {
            arrived.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) {
            }
            results[static_cast<std::size_t>(i) % tasks.size()][static_cast<std::size_t>(i) / tasks.size()] =
                tasks[static_cast<std::size_t>(i) % tasks.size()]();
        });
    }
    while (arrived.load() < count) std::this_thread::yield();
    go.store(true, std::memory_order_release);
    for (std::thread& t : threads) t.join();
    return results;
}

std::string words(CMorvikWords* list) {
    std::string out;
    for (std::uint64_t i = 0; i < list->len; ++i) out.append(list->words[i].data, list->words[i].len) += '|';
    morvik_words_free(list);
    return out;
}

// Text that reaches all six patterns: ideograph blocks and the text
// between them, runs the HMM decodes with Latin words and numbers inside,
// and English stop words for the keyword extractors.
const std::string kText =
    "我们在2024年的3.5%增长里看到the data and the model, 小明硕士毕业于中国科学院计算所。\r\n"
    "Which of them is the best? 永和服装饰品有限公司 C++ #tag 100%";

int run_exports(const char* dict_path) {
    Morvik* m = morvik_with_dict(dict_path);
    if (!m) return 2;
    MorvikTFIDF* tfidf = morvik_tfidf_new(m);
    const char* t = kText.data();
    const std::uint64_t n = kText.size();
    const std::vector<std::function<std::string()>> tasks = {
        [&] { return words(morvik_cut(m, t, n, true)); },
        [&] { return words(morvik_cut(m, t, n, false)); },
        [&] { return words(morvik_cut_all(m, t, n)); },
        [&] { return words(morvik_tfidf_extract(tfidf, t, n, 20, nullptr, 0)); },
        [&] { return words(morvik_textrank_extract(m, t, n, 20, nullptr, 0)); },
    };
    const auto results = race(tasks);
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        const std::string single = tasks[k]();  // after the race, on one thread
        for (const std::string& r : results[k]) check(r == single, "task " + std::to_string(k) + " differs");
    }
    // No stop word is a keyword, in any letter case, in what any thread got.
    for (std::size_t k : {std::size_t{3}, std::size_t{4}}) {
        for (const std::string& r : results[k]) {
            for (const char* stop : {"|the|", "|and|", "|of|", "|Which|", "|is|"}) {
                check(("|" + r).find(stop) == std::string::npos,
                      "task " + std::to_string(k) + " kept stop word " + stop);
            }
        }
    }
    morvik_tfidf_free(tfidf);
    morvik_free(m);
    return 0;
}

// Every successive match of `pattern` in `text`, as "start-end" pairs.
std::string all_matches(const morvik::Pattern& pattern, std::string_view text) {
    std::string out;
    morvik::Match match{0, 0};
    for (std::size_t from = 0; from < text.size() && pattern.find(text, from, match);) {
        out += std::to_string(match.start) + "-" + std::to_string(match.end) + " ";
        from = match.end > match.start ? match.end : match.start + 1;
    }
    return out;
}

// Words to ask STOP_WORDS about: stop words in several letter cases, and
// words that only look like them.
const char* const kStopWordProbes[] = {"the", "THE", "The", "of", "Which", "which", "OR", "has",
                                       "them", "th", "there", "ofthe", "", "\xE7\x9A\x84", "the "};

int run_engine() {
    using morvik::Pattern;
    const std::vector<std::function<const Pattern&()>> patterns = {
        morvik::RE_HAN_DEFAULT, morvik::RE_SKIP_DEAFULT, morvik::RE_HAN_CUT_ALL,
        morvik::RE_SKIP_CUT_ALL, morvik::hmm::RE_HAN,    morvik::hmm::RE_SKIP,
    };
    const std::vector<std::string> texts = {kText, "Ab 12.5% 中文\n\r\n\t", "\xF0\xA0\x80\x80x#"};
    // Each task is what a thread computes from one of these objects at its
    // first use: the matches of a pattern, or the answers of STOP_WORDS.
    std::vector<std::function<std::string()>> tasks;
    for (const auto& pattern : patterns) {
        tasks.push_back([&pattern, &texts] {
            const Pattern& p = pattern();
            std::string out = p.source();
            for (const std::string& t : texts) out += " | " + all_matches(p, t);
            return out;
        });
    }
    tasks.push_back([] {
        std::string out;
        for (const char* w : kStopWordProbes) out += morvik::keywords::is_stop_word(w) ? '1' : '0';
        std::vector<std::string> sorted(morvik::keywords::stop_words().begin(), morvik::keywords::stop_words().end());
        std::sort(sorted.begin(), sorted.end());
        for (const std::string& w : sorted) out += " " + w;
        return out;
    });
    const auto results = race(tasks);
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        const std::string single = tasks[k]();  // after the race, on one thread
        for (const std::string& r : results[k]) check(r == single, "task " + std::to_string(k) + " differs");
    }
    // The answers themselves, in the order of kStopWordProbes.
    check(results.back()[0].substr(0, std::size(kStopWordProbes)) == "111111110000000",
          "stop word answers: " + results.back()[0].substr(0, std::size(kStopWordProbes)));
    check(morvik::keywords::stop_words().size() == 31, "STOP_WORDS does not hold 31 words");
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int status = 2;
    if (argc == 3 && std::strcmp(argv[1], "exports") == 0) {
        status = run_exports(argv[2]);
    } else if (argc == 2 && std::strcmp(argv[1], "engine") == 0) {
        status = run_engine();
    } else {
        std::fprintf(stderr, "usage: first_use_threads exports DICT | engine\n");
    }
    if (status == 0 && failures == 0) std::puts("first use from many threads: consistent");
    return status != 0 ? status : failures != 0;
}
