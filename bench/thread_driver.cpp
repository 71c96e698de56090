// How the cut scales over threads on one segmenter, beside the same work
// done by as many processes: the ceiling the machine allows at the time.
//
//   thread_driver [--mb MB] [--threads 1,2,4,8] [--rounds R] [--cores 0,1,...]
//                 [--modes threads,retired,processes] [--text PATH] [--dict PATH]
//
// The text (the PKU test text by default) is repeated to MB megabytes (100
// by default) and split into lines; N workers each cut a contiguous share of
// the lines through morvik_cut with the HMM and free every list, as a PHP
// caller does. Each worker is pinned to a core of its own.
//
// Modes: threads (N threads on one handle, in a process whose allocator has
// seen no thread end), retired (the same, after a round of N threads has cut
// a part of the text and ended), processes (N processes forked from one that
// holds the handle). Every measurement runs in a child forked from a parent
// that has cut nothing, so that one measurement leaves nothing to the next.
// Rounds alternate the counts and modes, so that all see the same load of a
// shared machine. The report gives, per mode and count, min/median/max over
// the rounds of the speed-up (one thread's wall time over N workers') and of
// the CPU time per unit of work relative to one thread.
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "bench_input.hpp"
#include "morvik.h"

namespace {

double seconds(clockid_t clock) {
    timespec t{};
    clock_gettime(clock, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::vector<int> parse_list(const char* text) {
    std::vector<int> values;
    for (const char* p = text; *p;) {
        char* end = nullptr;
        const long v = std::strtol(p, &end, 10);
        if (end == p) break;
        values.push_back(static_cast<int>(v));
        p = *end == ',' ? end + 1 : end;
    }
    return values;
}

void pin_to(int core) {
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    sched_setaffinity(0, sizeof set, &set);
}

struct Share {
    std::size_t begin;
    std::size_t end;
};

// N contiguous runs of lines of about the same number of bytes.
std::vector<Share> shares(const std::vector<std::string_view>& lines, std::size_t bytes, int n) {
    std::vector<Share> out;
    std::size_t at = 0, done = 0;
    for (int i = 0; i < n; ++i) {
        const std::size_t goal = bytes * static_cast<std::size_t>(i + 1) / static_cast<std::size_t>(n);
        const std::size_t begin = at;
        while (at < lines.size() && (done < goal || i == n - 1)) done += lines[at++].size() + 1;
        out.push_back({begin, at});
    }
    return out;
}

std::uint64_t cut_lines(const Morvik* m, const std::vector<std::string_view>& lines, Share share) {
    std::uint64_t words = 0;
    for (std::size_t i = share.begin; i < share.end; ++i) {
        CMorvikWords* result = morvik_cut(m, lines[i].data(), lines[i].size(), true);
        if (!result) continue;
        words += result->len;
        morvik_words_free(result);
    }
    return words;
}

struct Measure {
    double wall = 0;
    double cpu = 0;
    std::uint64_t words = 0;
};

// N pinned threads cut their shares once all have started; the wall time
// runs from the start signal to the last thread's end.
Measure run_threads(const Morvik* m, const std::vector<std::string_view>& lines, const std::vector<Share>& parts,
                    const std::vector<int>& cores) {
    const int n = static_cast<int>(parts.size());
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::vector<double> cpu(static_cast<std::size_t>(n));
    std::vector<std::uint64_t> words(static_cast<std::size_t>(n));
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i) {
        threads.emplace_back([&, i] {
            pin_to(cores[static_cast<std::size_t>(i) % cores.size()]);
            ready.fetch_add(1);
            while (!go.load(std::memory_order_acquire)) {
            }
            const double start = seconds(CLOCK_THREAD_CPUTIME_ID);
            words[static_cast<std::size_t>(i)] = cut_lines(m, lines, parts[static_cast<std::size_t>(i)]);
            cpu[static_cast<std::size_t>(i)] = seconds(CLOCK_THREAD_CPUTIME_ID) - start;
        });
    }
    while (ready.load() < n) {
    }
    const double start = seconds(CLOCK_MONOTONIC);
    go.store(true, std::memory_order_release);
    for (std::thread& t : threads) t.join();
    Measure result;
    result.wall = seconds(CLOCK_MONOTONIC) - start;
    for (int i = 0; i < n; ++i) {
        result.cpu += cpu[static_cast<std::size_t>(i)];
        result.words += words[static_cast<std::size_t>(i)];
    }
    return result;
}

// N pinned processes, each started before the signal (a byte on a pipe).
Measure run_processes(const Morvik* m, const std::vector<std::string_view>& lines, const std::vector<Share>& parts,
                      const std::vector<int>& cores) {
    const int n = static_cast<int>(parts.size());
    int go[2], ready[2], back[2];
    if (pipe(go) != 0 || pipe(ready) != 0 || pipe(back) != 0) return {};
    std::vector<pid_t> children;
    for (int i = 0; i < n; ++i) {
        const pid_t pid = fork();
        if (pid == 0) {
            pin_to(cores[static_cast<std::size_t>(i) % cores.size()]);
            char c = 0;
            if (write(ready[1], &c, 1) != 1) _exit(1);
            if (read(go[0], &c, 1) != 1) _exit(1);
            const double start = seconds(CLOCK_PROCESS_CPUTIME_ID);
            Measure mine;
            mine.words = cut_lines(m, lines, parts[static_cast<std::size_t>(i)]);
            mine.cpu = seconds(CLOCK_PROCESS_CPUTIME_ID) - start;
            if (write(back[1], &mine, sizeof mine) != static_cast<ssize_t>(sizeof mine)) _exit(1);
            _exit(0);
        }
        children.push_back(pid);
    }
    for (int i = 0; i < n; ++i) {
        char c;
        if (read(ready[0], &c, 1) != 1) return {};
    }
    const double start = seconds(CLOCK_MONOTONIC);
    const std::string signal(static_cast<std::size_t>(n), 'g');
    if (write(go[1], signal.data(), signal.size()) != static_cast<ssize_t>(signal.size())) return {};
    Measure result;
    for (int i = 0; i < n; ++i) {
        Measure one;
        if (read(back[0], &one, sizeof one) != static_cast<ssize_t>(sizeof one)) return {};
        result.cpu += one.cpu;
        result.words += one.words;
    }
    for (pid_t pid : children) waitpid(pid, nullptr, 0);
    result.wall = seconds(CLOCK_MONOTONIC) - start;
    for (int fd : {go[0], go[1], ready[0], ready[1], back[0], back[1]}) close(fd);
    return result;
}

// One measurement in a child of a process that has cut nothing.
Measure measure(const std::string& mode, const Morvik* m, const std::vector<std::string_view>& lines,
                std::size_t bytes, int n, const std::vector<int>& cores) {
    int back[2];
    if (pipe(back) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        const std::vector<Share> parts = shares(lines, bytes, n);
        Measure result;
        if (mode == "processes") {
            result = run_processes(m, lines, parts, cores);
        } else {
            if (mode == "retired") {
                // Earlier threads each cut the first quarter of their share, and end.
                std::vector<Share> firsts;
                for (const Share& whole : parts) firsts.push_back({whole.begin, whole.begin + (whole.end - whole.begin) / 4});
                run_threads(m, lines, firsts, cores);
            }
            result = run_threads(m, lines, parts, cores);
        }
        if (write(back[1], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) _exit(1);
        _exit(0);
    }
    close(back[1]);
    Measure result;
    if (read(back[0], &result, sizeof result) != static_cast<ssize_t>(sizeof result)) result = {};
    close(back[0]);
    waitpid(pid, nullptr, 0);
    return result;
}

std::vector<std::string> split_words(const char* text) {
    std::vector<std::string> out;
    std::string_view rest(text);
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        out.emplace_back(rest.substr(0, comma));
        rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
    }
    return out;
}

void summary(const char* what, std::vector<double> values) {
    std::sort(values.begin(), values.end());
    std::printf("  %s %.2f/%.2f/%.2f", what, values.front(), values[values.size() / 2], values.back());
}

}  // namespace

int main(int argc, char** argv) {
    double mb = 100;
    int rounds = 5;
    std::vector<int> counts{1, 2, 4, 8};
    std::vector<int> cores;
    std::vector<std::string> modes{"threads", "retired", "processes"};
    std::string text_path = MORVIK_BENCH_TEXT_FILE;
    std::string dict_path = MORVIK_BENCH_DICT_FILE;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        if (!value) {
            std::fprintf(stderr, "thread_driver: %s needs a value\n", arg.c_str());
            return 2;
        }
        ++i;
        if (arg == "--mb") mb = std::atof(value);
        else if (arg == "--rounds") rounds = std::max(1, std::atoi(value));
        else if (arg == "--threads") counts = parse_list(value);
        else if (arg == "--cores") cores = parse_list(value);
        else if (arg == "--modes") modes = split_words(value);
        else if (arg == "--text") text_path = value;
        else if (arg == "--dict") dict_path = value;
        else {
            std::fprintf(stderr, "thread_driver: unknown argument %s\n", arg.c_str());
            return 2;
        }
    }
    for (const std::string& mode : modes) {
        if (mode != "threads" && mode != "retired" && mode != "processes") {
            std::fprintf(stderr, "thread_driver: unknown mode %s\n", mode.c_str());
            return 2;
        }
    }
    if (counts.empty() || std::find(counts.begin(), counts.end(), 1) == counts.end()) counts.insert(counts.begin(), 1);
    if (cores.empty()) {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        sched_getaffinity(0, sizeof allowed, &allowed);
        for (int c = 0; c < CPU_SETSIZE; ++c) {
            if (CPU_ISSET(c, &allowed)) cores.push_back(c);
        }
    }
    const int most = *std::max_element(counts.begin(), counts.end());
    if (static_cast<int>(cores.size()) < most) {
        std::fprintf(stderr, "thread_driver: %d workers but %zu cores\n", most, cores.size());
        return 2;
    }

    std::string text;
    if (!morvik_bench::read_file(text_path, text) || text.empty()) {
        std::fprintf(stderr, "thread_driver: cannot read %s\n", text_path.c_str());
        return 1;
    }
    const auto target = static_cast<std::size_t>(mb * 1024 * 1024);
    const std::string once = text;
    while (text.size() < target) text += once;
    const std::vector<std::string_view> lines = morvik_bench::split_lines(text);
    Morvik* m = morvik_with_dict(dict_path.c_str());
    if (!m) {
        std::fprintf(stderr, "thread_driver: cannot load %s\n", dict_path.c_str());
        return 1;
    }

    // results[mode][n]: one Measure per round.
    std::map<std::string, std::map<int, std::vector<Measure>>> results;
    std::uint64_t words_of_all = 0;
    for (int r = 0; r < rounds; ++r) {
        for (int n : counts) {
            for (const std::string& mode : modes) {
                const Measure got = measure(mode, m, lines, text.size(), n, cores);
                if (got.words == 0) {
                    std::fprintf(stderr, "thread_driver: %s with %d failed\n", mode.c_str(), n);
                    return 1;
                }
                if (words_of_all == 0) words_of_all = got.words;
                if (got.words != words_of_all) {
                    std::fprintf(stderr, "thread_driver: %s with %d cut %llu words, not %llu\n", mode.c_str(), n,
                                 static_cast<unsigned long long>(got.words),
                                 static_cast<unsigned long long>(words_of_all));
                    return 1;
                }
                results[mode][n].push_back(got);
                std::printf("round %d %-9s %2d: wall %.3f s cpu %.3f s\n", r + 1, mode.c_str(), n, got.wall, got.cpu);
                std::fflush(stdout);
            }
        }
    }

    std::printf("\n%zu bytes, %zu lines, %llu words; min/median/max over %d rounds, against one worker of "
                "the same mode in the same round\n",
                text.size(), lines.size(), static_cast<unsigned long long>(words_of_all), rounds);
    for (const std::string& mode : modes) {
        for (int n : counts) {
            if (n == 1) continue;
            std::vector<double> speedup, cpu_per_work, vs_processes;
            for (int r = 0; r < rounds; ++r) {
                const Measure& one = results[mode][1][static_cast<std::size_t>(r)];
                const Measure& many = results[mode][n][static_cast<std::size_t>(r)];
                speedup.push_back(one.wall / many.wall);
                cpu_per_work.push_back(many.cpu / one.cpu);
                if (results.count("processes")) {
                    vs_processes.push_back(results["processes"][n][static_cast<std::size_t>(r)].wall / many.wall);
                }
            }
            std::printf("%-9s %2d:", mode.c_str(), n);
            summary("speed-up", speedup);
            summary("cpu/work", cpu_per_work);
            if (!vs_processes.empty() && mode != "processes") summary("of processes' speed", vs_processes);
            std::printf("\n");
        }
    }
    morvik_free(m);
    return 0;
}
