// fork() while other threads are in the first use of what the library
// builds once per process (the stop words, the hash key, the log table, the
// way dictionary lines are scanned) and while they take its locks: the
// child must be able to use the library at once. A child that inherited a
// first use in progress would wait for it for ever.
//
// Each trial is a fresh process (forked from this one, which never touches
// the library) that starts threads making their first uses and forks
// children meanwhile; each child loads a dictionary, cuts and extracts
// keywords under an alarm, so that a hang fails the trial instead of the
// whole test hanging.
//   fork_during_first_use SCRATCH_DIR [TRIALS]
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "sanitizer_build.hpp"
#include "morvik.h"

namespace {

constexpr int kThreads = 4;
constexpr int kForksPerTrial = 6;
// Seconds a child may take for its work; it needs a few milliseconds.
constexpr unsigned kChildSeconds = 5;

const std::string kText = "我们在北京分析数据, the data and the model of 中国人民的数据分析";

// A dictionary load, cuts and both extractors, as a process would make
// its first use of each; false when a result is not what it must be.
bool use_library(const char* dict_path) {
    Morvik* m = morvik_with_dict(dict_path);
    if (!m) return false;
    bool ok = true;
    CMorvikWords* words = morvik_cut(m, kText.data(), kText.size(), true);
    ok = ok && words->len > 0;
    morvik_words_free(words);
    MorvikTFIDF* tfidf = morvik_tfidf_new(m);
    CMorvikWords* tags = morvik_tfidf_extract(tfidf, kText.data(), kText.size(), 5, nullptr, 0);
    ok = ok && tags->len > 0;
    for (std::uint64_t i = 0; i < tags->len; ++i) ok = ok && std::string(tags->words[i].data, tags->words[i].len) != "the";
    morvik_words_free(tags);
    morvik_tfidf_free(tfidf);
    CMorvikWords* ranked = morvik_textrank_extract(m, kText.data(), kText.size(), 5, nullptr, 0);
    ok = ok && ranked->len > 0;
    morvik_words_free(ranked);
    morvik_free(m);
    return ok;
}

// One trial, in a process of its own: 0 when every child finished its work.
int trial(const char* dict_path) {
    std::atomic<bool> go{false};
    std::atomic<int> done{0};
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load(std::memory_order_acquire)) {
            }
            if (!use_library(dict_path)) failed = true;
            done.fetch_add(1);
        });
    }
    go.store(true, std::memory_order_release);
    std::vector<pid_t> children;
    for (int f = 0; f < kForksPerTrial; ++f) {
        const pid_t child = fork();
        if (child == 0) {
            alarm(kChildSeconds);
            _exit(use_library(dict_path) ? 0 : 1);
        }
        if (child < 0) {
            std::perror("fork");
            failed = true;
            break;
        }
        children.push_back(child);
        if (done.load() == kThreads) break;
    }
    for (std::thread& t : threads) t.join();
    int status_out = failed ? 1 : 0;
    for (pid_t child : children) {
        int status = 0;
        if (waitpid(child, &status, 0) != child) return 1;
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM) {
            std::fprintf(stderr, "a child forked during a first use hung\n");
            status_out = 1;
        } else if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            std::fprintf(stderr, "a child forked during a first use failed (status %d)\n", status);
            status_out = 1;
        }
    }
    return status_out;
}

}  // namespace

int main(int argc, char** argv) {
#if MORVIK_UNDER_SANITIZER
    std::puts("skipped: built with a sanitizer");
    return 77;
#endif
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: fork_during_first_use SCRATCH_DIR [TRIALS]\n");
        return 2;
    }
    const int trials = argc == 3 ? std::atoi(argv[2]) : 1000;
    const std::string dict_path = std::string(argv[1]) + "/fork_during_first_use_" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream dict(dict_path);
        dict << "北京 80 ns\n分析 50 v\n数据 60 n\n中国 90 ns\n人民 70 n\n我们 40 r\n模型 20 n\n";
    }
    int failures = 0;
    for (int i = 0; i < trials; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            // Bounds the trial itself: its threads and children end long
            // before this unless something hangs.
            alarm(4 * kChildSeconds);
            std::fflush(stderr);
            _exit(trial(dict_path.c_str()));
        }
        if (pid < 0) {
            std::perror("fork");
            failures = trials;
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) ++failures;
    }
    std::remove(dict_path.c_str());
    std::printf("%d of %d trials failed\n", failures, trials);
    return failures == 0 ? 0 : 1;
}
