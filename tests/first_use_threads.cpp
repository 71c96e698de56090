// Many threads at the very first use of the patterns and of STOP_WORDS, in
// a process that has not used them yet: each is built once, under a guard
// that is safe when threads arrive together, and every thread sees the
// finished object. Run as a program of its own (one ctest per mode) so that
// the first use is real; ./run test runs it under ThreadSanitizer as well.
//
//   first_use_threads exports DICT   through the C exports of the library
//   first_use_threads engine         the engine's accessors directly
#include <atomic>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/keywords/keyword_extract.hpp"
#include "engine/patterns.hpp"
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
    // No stop word is a TF-IDF keyword, in any letter case.
    for (const char* stop : {"|the|", "|and|", "|of|", "|Which|", "|is|"}) {
        check(("|" + results[3][0]).find(stop) == std::string::npos, std::string("stop word kept: ") + stop);
    }
    morvik_tfidf_free(tfidf);
    morvik_free(m);
    return 0;
}

int run_engine() {
    using morvik::Pattern;
    const std::vector<std::function<const Pattern&()>> patterns = {
        morvik::RE_HAN_DEFAULT, morvik::RE_SKIP_DEAFULT, morvik::RE_HAN_CUT_ALL,
        morvik::RE_SKIP_CUT_ALL, morvik::hmm::RE_HAN,    morvik::hmm::RE_SKIP,
    };
    std::vector<std::function<std::string()>> tasks;
    for (const auto& pattern : patterns) {
        tasks.push_back([&pattern] {
            // The object's address and its first match: the same for all.
            const Pattern& p = pattern();
            morvik::Match match{0, 0};
            const bool found = p.find(kText, 0, match);
            return std::to_string(reinterpret_cast<std::uintptr_t>(&p)) + " " + p.source() + " " +
                   (found ? std::to_string(match.start) + "-" + std::to_string(match.end) : "none");
        });
    }
    tasks.push_back([] {
        const auto& words = morvik::keywords::stop_words();
        std::string out = std::to_string(reinterpret_cast<std::uintptr_t>(&words)) + " " + std::to_string(words.size());
        for (const auto& w : words) out += " " + w;
        return out;
    });
    const auto results = race(tasks);
    for (std::size_t k = 0; k < tasks.size(); ++k) {
        for (const std::string& r : results[k]) check(r == results[k][0], "task " + std::to_string(k) + " differs");
    }
    check(morvik::keywords::stop_words().size() == 31, "STOP_WORDS does not hold 31 words");
    check(morvik::keywords::is_stop_word("THE") && !morvik::keywords::is_stop_word("them"), "stop word test");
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
