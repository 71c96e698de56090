#include "segmenter_setup.hpp"

#include <cstdio>
#include <fstream>

#include "cli_error.hpp"
#include "dictionary_locator.hpp"
#include "exit_codes.hpp"
#include "utf8_path.hpp"
#include "word_addition.hpp"

namespace morvik_cli {

namespace {

// morvik_load_dict reports a failure only on standard error, so a file that
// cannot even be read is caught here first, to end the command with an
// error status. A file that is read but does not load is reported by the
// library and left out.
void require_readable(const std::string& path) {
    if (!is_regular_file(path) || !std::ifstream(path_from_utf8(path), std::ios::binary)) {
        throw CliError(kExitDictionary, "cannot read user dictionary " + path);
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

    std::string path;
    if (auto given = options.value("dict")) {
        path = std::move(*given);
    } else {
        DictionarySearch search = locate_default_dictionary(context.argv0);
        for (const std::string& warning : search.warnings) std::fprintf(stderr, "morvik: warning: %s\n", warning.c_str());
        if (!search.found) throw CliError(kExitDictionary, describe_failed_search(search));
        path = std::move(*search.found);
    }
    // On failure the library has already said why on standard error.
    SegmenterHandle segmenter(morvik_with_dict(path.c_str()));
    if (!segmenter) throw CliError(kExitDictionary, "cannot load dictionary " + path);

    for (const std::string& user_dict : options.values("user-dict")) {
        require_readable(user_dict);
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
