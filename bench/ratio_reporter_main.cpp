// The benchmark program's entry point: the usual console report, followed
// by each cut's speed as a multiple of ICU's word BreakIterator over the
// same pieces of the same text (lines or whole), over UTF-16 and, beside
// it, through a UText, so that one run gives the ratios. With --benchmark_repetitions=N the median of the repetitions.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

// Collects the vs_icu and vs_icu_utext counters of every run (the median
// ratios of interleaved rounds) and prints them together after the usual
// report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
            const auto ratio = run.counters.find("vs_icu");
            const auto utext = run.counters.find("vs_icu_utext");
            if (ratio == run.counters.end() || utext == run.counters.end()) continue;
            Ratios& mine = ratios_[run.run_name.function_name];
            mine.utf16.push_back(ratio->second);
            mine.utext.push_back(utext->second);
        }
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        if (ratios_.empty()) return;
        std::printf("\nspeed as a multiple of ICU's word BreakIterator on the same text "
                    "(median of interleaved rounds):\n");
        std::printf("  %-40s %7s %7s\n", "", "UTF-16", "UText");
        for (auto& [name, values] : ratios_) {
            std::printf("  %-40s %6.2fx %6.2fx\n", name.c_str(), median(values.utf16), median(values.utext));
        }
        std::fflush(stdout);
    }

private:
    struct Ratios {
        std::vector<double> utf16;
        std::vector<double> utext;
    };

    static double median(std::vector<double>& values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    }

    std::map<std::string, Ratios> ratios_;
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
