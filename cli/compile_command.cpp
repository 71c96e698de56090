// morvik compile: writing the compiled form of a dictionary through a
// temporary file, and --check, which describes a compiled file.
#include "compile_command.hpp"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <variant>

#include "cli_error.hpp"
#include "engine/dictionary/compiled_dict.hpp"
#include "engine/dictionary/compiled_file.hpp"
#include "engine/dictionary/file_line_source.hpp"
#include "engine/morvik.hpp"
#include "exit_codes.hpp"
#include "utf8_path.hpp"

#ifndef _WIN32
#include <unistd.h>
#else
#include <process.h>
#include <windows.h>
#endif

namespace morvik_cli {

namespace {

[[noreturn]] void fail(const std::string& message) { throw CliError(kExitDictionary, message); }

// The segmenter that loading `path` gives, from a text or a compiled file.
morvik::Morvik load(const std::string& path) {
    morvik::IoError io;
    auto source = morvik::FileLineSource::open(path, io);
    if (!source) fail("cannot open " + path + ": " + io.display());
    std::string_view head;
    if (!source->peek(morvik::compiled::kMagicSize, head, io)) fail("cannot read " + path + ": " + io.display());
    std::variant<morvik::Morvik, morvik::Error> result = morvik::Error::invalid_dict_entry("");
    if (morvik::compiled::has_magic(head)) {
        source.reset();
        auto file = morvik::CompiledFile::open(path, io);
        if (!file) fail("cannot open " + path + ": " + io.display());
        result = morvik::Morvik::from_compiled(std::move(file));
    } else {
        result = morvik::Morvik::with_dict(*source);
    }
    if (auto* error = std::get_if<morvik::Error>(&result)) fail(path + " does not load: " + error->display());
    return std::move(std::get<morvik::Morvik>(result));
}

// Writes `bytes` to a temporary file beside `out`, then renames it over
// `out`: a reader (or a process that maps `out`) sees the old file or the
// new one, never a part.
void write_atomically(const std::string& out, const std::string& bytes) {
    const std::filesystem::path target = path_from_utf8(out);
#ifdef _WIN32
    const int pid = _getpid();
#else
    const int pid = static_cast<int>(getpid());
#endif
    std::filesystem::path temporary = target;
    temporary += ".tmp-" + std::to_string(pid);
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        file.close();
        if (!file) {
            std::error_code ignored;
            std::filesystem::remove(temporary, ignored);
            fail("cannot write " + utf8_from_path(temporary));
        }
    }
    std::error_code error;
#ifdef _WIN32
    // Replacing an existing file takes MoveFileEx; a file that workers
    // have mapped (opened with FILE_SHARE_DELETE) can be replaced so.
    if (!MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        error = std::error_code(static_cast<int>(GetLastError()), std::system_category());
    }
#else
    std::filesystem::rename(temporary, target, error);
#endif
    if (error) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        fail("cannot rename " + utf8_from_path(temporary) + " to " + out + ": " + error.message());
    }
}

int check(const std::string& path) {
    morvik::IoError io;
    auto file = morvik::CompiledFile::open(path, io);
    if (!file) fail("cannot open " + path + ": " + io.display());
    std::string error;
    const auto summary = morvik::compiled::summarise(file->bytes(), error);
    if (!summary) fail(path + ": " + error);
    std::printf("format version %u\n", static_cast<unsigned>(summary->version));
    if (summary->version != morvik::compiled::kFormatVersion) {
        fail(path + ": this morvik reads format version " + std::to_string(morvik::compiled::kFormatVersion) +
             "; recompile it");
    }
    // The whole file is checked as loading checks it, and its checksum,
    // which opening it does not read.
    auto loaded = morvik::Morvik::from_compiled(file);
    if (auto* e = std::get_if<morvik::Error>(&loaded)) fail(path + ": " + e->display());
    if (!morvik::compiled::has_its_checksum(file->bytes(), error)) fail(path + ": compiled dictionary: " + error);
    std::printf("made from %s\n", summary->made_from.c_str());
    std::printf("%llu words\n", static_cast<unsigned long long>(summary->records));
    return kExitOk;
}

int run_compile(const ParsedOptions& options, const CommandContext&) {
    const auto& operands = options.operands();
    if (options.has("check")) {
        if (operands.size() != 1) throw UsageError("compile --check takes one FILE");
        return check(operands[0]);
    }
    if (operands.size() != 2) throw UsageError("compile takes an input dictionary and an output file");
    const std::string& in = operands[0];
    const std::string& out = operands[1];
    const morvik::Morvik segmenter = load(in);
    std::error_code ignored;
    const auto size = std::filesystem::file_size(path_from_utf8(in), ignored);
    // The file name, not its directory: the same input gives the same bytes
    // wherever it is compiled.
    const std::string made_from = utf8_from_path(path_from_utf8(in).filename()) + " (" +
                                  (ignored ? std::string("a stream") : std::to_string(size) + " bytes") + ", " +
                                  std::to_string(segmenter.record_count()) + " words)";
    write_atomically(out, segmenter.compile(made_from));
    return kExitOk;
}

}  // namespace

Command compile_command() {
    return {
        .name = "compile",
        .operands = "IN OUT | --check FILE",
        .summary = "write the compiled form of a dictionary, or check one",
        .description =
            "Loads the dictionary IN (a text, or a compiled file) and writes its\n"
            "compiled form to OUT: a file that morvik and the library map and use in\n"
            "place, without parsing or building anything. OUT is written to a\n"
            "temporary file beside it and renamed over it, so a program that has\n"
            "OUT mapped keeps its old contents. Never change a compiled file in\n"
            "place while it is in use; replace it this way.\n"
            "With --check, prints the format version of FILE and what it was made\n"
            "from, and fails when it cannot be loaded or its checksum is not that of\n"
            "its bytes.",
        .options = {{"check", '\0', "", "check FILE instead of compiling"}},
        .run = run_compile,
    };
}

}  // namespace morvik_cli
