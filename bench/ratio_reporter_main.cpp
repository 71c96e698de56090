// The benchmark program's entry point: the usual console report, followed
// by each cut's speed as a multiple of ICU's word BreakIterator over the
// same pieces of the same text (lines or whole), so that one run gives the
// ratio. With --benchmark_repetitions=N the median of the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Collects the vs_icu counter of every run (the median ratio of interleaved
// rounds) and prints them together after the usual report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto ratio = run.counters.find("vs_icu");
            if (ratio != run.counters.end()) ratios_[run.run_name.function_name].push_back(ratio->second);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (ratios_.empty()) return;
        std::printf("\nspeed as a multiple of ICU's word BreakIterator on the same text "
                    "(median of interleaved rounds):\n");
        for (auto& [name, values] : ratios_) {
            std::sort(values.begin(), values.end());
            std::printf("  %-40s %6.2fx\n", name.c_str(), values[values.size() / 2]);
        }
        std::fflush(stdout);
    }

private:
    std::map<std::string, std::vector<double>> ratios_;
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
