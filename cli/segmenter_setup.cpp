// The dictionary and word options of the segmenting commands, their checks,
// and the segmenter opened from them.
#include "segmenter_setup.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include "cli_error.hpp"
#include "dictionary_check.hpp"
#include "dictionary_locator.hpp"
#include "exit_codes.hpp"
#include "word_addition.hpp"

namespace morvik_cli {

namespace {

// The library takes UTF-8 paths only, and reports others just on standard
// error.
void require_utf8_path(const std::string& path, const char* what) {
    if (auto fault = path_fault(path)) {
        throw CliError(kExitDictionary, std::string("the ") + what + " path is " + *fault);
    }
}

// The main dictionary's path and where it came from, for the message of a
// failure: "from --dict", with the step that would help, if any.
struct DictionaryChoice {
    std::string path;
    std::string origin;
    std::string next_step;
};

// "cannot load WHAT PATH (ORIGIN): CAUSE; NEXT STEP", one line after the
// library's own.
[[noreturn]] void fail_to_load(const std::string& what, const DictionaryChoice& choice,
                               const std::optional<std::string>& cause) {
    std::string message = "cannot load " + what + " " + choice.path + " (" + choice.origin + ")";
    if (cause) message += ": " + *cause;
    if (!choice.next_step.empty()) message += "; " + choice.next_step;
    throw CliError(kExitDictionary, message);
}

// morvik_load_dict reports a failure only on standard error, and keeps what
// it read before the bad line, so a user dictionary is checked first: a bad
// one ends the command, naming its file and line, before any text is cut.
// The library is still given the file, on a segmenter of its own, for its
// own report.
void require_loadable(const std::string& path) {
    require_utf8_path(path, "user dictionary");
    if (auto fault = find_load_fault(path)) {
        const SegmenterHandle scratch(morvik_empty());
        morvik_load_dict(scratch.get(), path.c_str());
        fail_to_load("user dictionary", {path, "from --user-dict", ""}, fault);
    }
}

}  // namespace

std::vector<OptionDef> segmenter_options() {
    return {
        {"dict", '\0', "FILE", "dictionary to use instead of the default one"},
        {"user-dict", '\0', "FILE", "load FILE after the main dictionary (repeatable)"},
        {"add", '\0', "WORD[:FREQ[:TAG]]",
         "add a word after the dictionaries (repeatable); no FREQ: the suggested one"},
    };
}

SegmenterHandle open_segmenter(const ParsedOptions& options, const CommandContext& context) {
    // A bad --add is a usage error, found before anything is loaded.
    std::vector<WordAddition> additions;
    for (const std::string& text : options.values("add")) additions.push_back(parse_word_addition(text));

    DictionaryChoice choice;
    if (auto given = options.value("dict")) {
        choice = {std::move(*given), "from --dict", ""};
    } else {
        DictionarySearch search = locate_default_dictionary(context.argv0);
        for (const std::string& warning : search.warnings) std::fprintf(stderr, "morvik: warning: %s\n", warning.c_str());
        if (!search.found) throw CliError(kExitDictionary, describe_failed_search(search));
        if (search.from_environment) {
            choice = {std::move(*search.found), "from MORVIK_DICT", "check MORVIK_DICT"};
        } else {
            choice = {std::move(*search.found), "the default dictionary", ""};
        }
    }
    const std::string& path = choice.path;
    require_utf8_path(path, "dictionary");
    // User dictionaries are small; checking them before the main one loads
    // answers a bad one at once.
    for (const std::string& user_dict : options.values("user-dict")) require_loadable(user_dict);
    // On failure the library has already given the kind of failure on
    // standard error; the line is found only then, as the main dictionary
    // is large.
    SegmenterHandle segmenter(morvik_with_dict(path.c_str()));
    if (!segmenter) fail_to_load("dictionary", choice, find_load_fault(path));

    for (const std::string& user_dict : options.values("user-dict")) {
        morvik_load_dict(segmenter.get(), user_dict.c_str());
    }
    for (const WordAddition& addition : additions) {
        const char* tag = addition.tag ? addition.tag->data() : nullptr;
        const std::uint64_t tag_len = addition.tag ? addition.tag->size() : 0;
        morvik_add_word(segmenter.get(), addition.word.data(), addition.word.size(), addition.freq, tag,
                        tag_len);
    }
    return segmenter;
}

}  // namespace morvik_cli
