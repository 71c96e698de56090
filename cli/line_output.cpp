// The loop that answers each input line with one output line: reading,
// flushing, and handing the lines to --jobs threads.
#include "line_output.hpp"

#include <charconv>
#include <cstdio>
#include <string>

#include "cli_error.hpp"
#include "exit_codes.hpp"
#include "parallel_lines.hpp"

namespace morvik_cli {

namespace {

// More threads than this only add contention on the output order.
constexpr unsigned kMaxJobs = 256;

unsigned parse_jobs(const std::string& text) {
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value == 0 ||
        value > kMaxJobs) {
        throw UsageError("--jobs " + text + ": not a number from 1 to " + std::to_string(kMaxJobs));
    }
    return value;
}

}  // namespace

OptionDef line_buffered_option() {
    return {"line-buffered", '\0', "", "write each output line at once (always so on a terminal)"};
}

OptionDef jobs_option() {
    return {"jobs", 'j', "N", "cut on N threads; the output stays in input order (default 1)"};
}

LineOutputSettings line_output_settings(const ParsedOptions& options) {
    return {
        .line_flush = options.has("line-buffered") || is_terminal(stdout),
        .jobs = options.has("jobs") ? parse_jobs(*options.value("jobs")) : 1,
    };
}

int write_each_line(InputLines& input, const LineOutputSettings& settings, const LineFormatter& format) {
    OutputBuffer out(stdout, settings.line_flush);
    if (settings.jobs > 1) {
        write_lines_in_parallel(input, settings.jobs, format, out);
    } else {
        std::string_view line;
        while (input.next(line)) {
            format(line, out);
            out.end_line();
        }
    }
    out.finish();
    return kExitOk;
}

}  // namespace morvik_cli
