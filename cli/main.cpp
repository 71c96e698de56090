// morvik: the command-line front end of the segmenter. It uses the library
// only through its C interface, like any other client.
#include <cerrno>
#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#endif

#include "cli_error.hpp"
#include "command.hpp"
#include "exit_codes.hpp"
#include "morvik.h"
#include "output_buffer.hpp"
#include "usage.hpp"

namespace morvik_cli {
namespace {

// The result of fwrite is not looked at here; for standard output, main finds a failed write later
// through ferror.
void print(std::FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// Returns the status instead of throwing, so main still reaches its flush.
int usage_failure(const std::string& message, const std::string& usage) {
    print(stderr, "morvik: " + message + "\n\n" + usage);
    return kExitUsage;
}

int run_help(std::span<const char* const> args) {
    if (args.empty()) {
        print(stdout, program_usage());
        return kExitOk;
    }
    const Command* command = find_command(args[0]);
    if (command == nullptr) return usage_failure("unknown command " + std::string(args[0]), program_usage());
    print(stdout, command_usage(*command));
    return kExitOk;
}

int run_morvik(std::span<const char* const> args, const CommandContext& context) {
    if (args.empty()) return usage_failure("no command given", program_usage());
    const std::string_view first = args[0];
    // "morvik help tag" passes just "tag" on, while "morvik -h" passes nothing and gets the
    // program's usage.
    if (first == "help" || first == "--help" || first == "-h") return run_help(args.subspan(1));
    if (first == "--version") {
        print(stdout, "morvik " + std::to_string(MORVIK_VERSION_MAJOR) + "." + std::to_string(MORVIK_VERSION_MINOR) +
                          "." + std::to_string(MORVIK_VERSION_PATCH) + "\n");
        return kExitOk;
    }
    // Has to follow the tests for --help, -h and --version, which start with a dash too. Options
    // belong after the command: "morvik --json tag" ends here with "unknown option --json".
    if (first.starts_with("-")) return usage_failure("unknown option " + std::string(first), program_usage());

    const Command* command = find_command(first);
    if (command == nullptr) return usage_failure("unknown command " + std::string(first), program_usage());
    try {
        const auto options = options_with_help(*command);
        const ParsedOptions parsed = parse_options(args.subspan(1), options);
        // Tested after parsing, so an unknown option beside --help is still a usage error, and
        // before run, so help needs no dictionary.
        if (parsed.has("help")) {
            print(stdout, command_usage(*command));
            return kExitOk;
        }
        // Stays inside the try block so that a UsageError from the command itself, such as one for
        // a bad --add, is also answered with this command's usage.
        return command->run(parsed, context);
    } catch (const UsageError& error) {
        return usage_failure(error.what(), command_usage(*command));
    }
}

}  // namespace
}  // namespace morvik_cli

int main(int argc, char** argv) {
    using namespace morvik_cli;
#if defined(_WIN32)
    // Bytes in, bytes out: line ends are handled by the line reader.
    _setmode(_fileno(stdin), _O_BINARY);
    _setmode(_fileno(stdout), _O_BINARY);
#endif
    const CommandContext context{argc > 0 ? argv[0] : nullptr};
    // With argc 0 there is no program name to skip; the span is then empty and run_morvik reports
    // that no command was given.
    const char* const* first_arg = argc > 0 ? argv + 1 : argv;
    const std::span<const char* const> args(first_arg, argc > 0 ? static_cast<std::size_t>(argc - 1) : 0);
    try {
        const int status = run_morvik(args, context);
        // The help and the version go out through stdio, whose failures
        // show only here, at the flush.
        errno = 0;
        // ferror also catches a write that failed before this flush. errno may still be 0 then, so
        // EIO takes its place.
        if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) throw WriteError(errno != 0 ? errno : EIO);
        return status;
    } catch (const WriteError& error) {
        // A reader that stopped reading (head, a closed pager) is no failure
        // to report.
        if (error.broken_pipe()) return kExitFailure;
        print(stderr, "morvik: " + std::string(error.what()) + "\n");
        return error.exit_status();
    } catch (const CliError& error) {
        // WriteError derives from CliError, so its handler has to stay ahead of this one. The
        // flush puts pending output before the message; its result is ignored, as the error in
        // hand decides the status.
        std::fflush(stdout);
        print(stderr, "morvik: " + std::string(error.what()) + "\n");
        return error.exit_status();
    } catch (const std::bad_alloc&) {
        print(stderr, "morvik: out of memory\n");
        return kExitFailure;
    } catch (const std::exception& error) {
        print(stderr, "morvik: " + std::string(error.what()) + "\n");
        return kExitFailure;
    }
}
