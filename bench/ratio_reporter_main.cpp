// The benchmark program's entry point: the usual console report, followed
// by each cut's speed as a multiple of ICU's word BreakIterator over the
// same pieces of the same text (lines or whole), so that one run gives the
// ratio. With --benchmark_repetitions=N the ratio is taken of the medians.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr const char* kYardstick = "icu_word_break/";

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            seconds_[run.run_name.function_name].push_back(run.real_accumulated_time /
                                                           static_cast<double>(run.iterations));
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        std::map<std::string, double> median;
        for (auto& [name, times] : seconds_) {
            std::sort(times.begin(), times.end());
            median[name] = times[times.size() / 2];
        }
        bool header = false;
        for (const auto& [name, time] : median) {
            const std::size_t slash = name.rfind('/');
            if (slash == std::string::npos || name.rfind(kYardstick, 0) == 0) continue;
            const auto icu = median.find(kYardstick + name.substr(slash + 1));
            if (icu == median.end() || time <= 0) continue;
            if (!header) {
                std::printf("\nspeed as a multiple of ICU's word BreakIterator on the same text:\n");
                header = true;
            }
            std::printf("  %-40s %6.2fx\n", name.c_str(), icu->second / time);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::vector<double>> seconds_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
