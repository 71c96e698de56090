// The places the default dictionary is looked for, in order, and the
// format-version test that lets a compiled file be taken.
#include "dictionary_locator.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <system_error>

#include "engine/dictionary/compiled_dict.hpp"

#include "executable_path.hpp"
#include "utf8_path.hpp"

namespace morvik_cli {

namespace {

#if defined(MORVIK_SOURCE_DIR) && defined(MORVIK_BUILD_TOOL_DIR)
// Whether this is the executable the build wrote, still where it was
// built: only that one may read the source tree it was built from. A copy
// installed or moved elsewhere has nothing of it on a user's machine, and
// must not take a stray source tree's dictionary for its own.
bool runs_from_build_tree(const char* argv0) {
    const auto executable = executable_path(argv0);
    if (!executable) return false;
    std::error_code error;
    return std::filesystem::equivalent(executable->parent_path(), path_from_utf8(MORVIK_BUILD_TOOL_DIR), error) &&
           !error;
}
#endif

// The order is the order of preference. For /opt/m/bin/morvik it gives /opt/m/bin/dict.mvk,
// /opt/m/dict.mvk and /opt/m/share/morvik/dict.mvk. The list is empty when the executable's path
// is not known.
std::vector<std::string> compiled_candidates(const char* argv0) {
    std::vector<std::string> candidates;
    if (const auto executable = executable_path(argv0)) {
        const std::filesystem::path dir = executable->parent_path();
        candidates.push_back(utf8_from_path(dir / "dict.mvk"));
        candidates.push_back(utf8_from_path(dir.parent_path() / "dict.mvk"));
        candidates.push_back(utf8_from_path(dir.parent_path() / "share" / "morvik" / "dict.mvk"));
    }
    return candidates;
}

// The format version at the start of a file, if it is a compiled one.
std::optional<std::uint32_t> compiled_version(const std::string& path) {
    // Binary mode keeps Windows from translating bytes of the header.
    std::ifstream in(path_from_utf8(path), std::ios::binary);
    char head[morvik::compiled::kMagicSize + 4];
    // A file that cannot be opened and one shorter than the header both fail this read, and the
    // caller then reports them as not compiled.
    if (!in.read(head, sizeof head)) return std::nullopt;
    return morvik::compiled::version_of(std::string_view(head, sizeof head));
}

std::vector<std::string> candidate_paths(const char* argv0) {
    std::vector<std::string> candidates;
    if (const auto executable = executable_path(argv0)) {
        const std::filesystem::path dir = executable->parent_path();
        candidates.push_back(utf8_from_path(dir / "dict.txt"));
        candidates.push_back(utf8_from_path(dir.parent_path() / "data" / "dict.txt"));
        candidates.push_back(utf8_from_path(dir.parent_path() / "share" / "morvik" / "dict.txt"));
    }
#if defined(MORVIK_SOURCE_DIR) && defined(MORVIK_BUILD_TOOL_DIR)
    if (runs_from_build_tree(argv0)) {
        candidates.push_back(utf8_from_path(path_from_utf8(MORVIK_SOURCE_DIR) / "data" / "dict.txt"));
    }
#endif
    return candidates;
}

}  // namespace

DictionarySearch locate_default_dictionary(const char* argv0) {
    DictionarySearch search;
    // An explicit choice is taken as it is: if it does not load, that is
    // reported rather than silently replaced by another dictionary.
    if (const char* from_environment = std::getenv("MORVIK_DICT");
        from_environment != nullptr && *from_environment != '\0') {
        search.found = from_environment;
        search.from_environment = true;
        return search;
    }
    for (std::string& candidate : compiled_candidates(argv0)) {
        if (!is_regular_file(candidate)) {
            search.looked_at.push_back(std::move(candidate));
            continue;
        }
        const auto version = compiled_version(candidate);
        if (version == morvik::compiled::kFormatVersion) {
            search.found = std::move(candidate);
            return search;
        }
        search.warnings.push_back(
            "skipping " + candidate +
            (version ? ": compiled dictionary of format version " + std::to_string(*version) +
                           ", this morvik reads version " + std::to_string(morvik::compiled::kFormatVersion) +
                           " (recompile it with morvik compile)"
                     : ": not a compiled dictionary") +
            "; using the text dictionary");
    }
    for (std::string& candidate : candidate_paths(argv0)) {
        if (is_regular_file(candidate)) {
            search.found = std::move(candidate);
            return search;
        }
        search.looked_at.push_back(std::move(candidate));
    }
    return search;
}

std::string describe_failed_search(const DictionarySearch& search) {
    std::string message = "no dictionary found: MORVIK_DICT is not set and there is no";
    const char* separator = " ";
    for (const std::string& path : search.looked_at) {
        message += separator + path;
        separator = ", ";
    }
    message += "; use --dict FILE or set MORVIK_DICT";
    return message;
}

}  // namespace morvik_cli
