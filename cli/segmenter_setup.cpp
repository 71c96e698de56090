#include "segmenter_setup.hpp"

#include "cli_error.hpp"
#include "dictionary_locator.hpp"
#include "exit_codes.hpp"

namespace morvik_cli {

std::vector<OptionDef> segmenter_options() {
    return {
        {"dict", '\0', "FILE", "dictionary to use instead of the default one"},
    };
}

SegmenterHandle open_segmenter(const ParsedOptions& options, const CommandContext& context) {
    std::string path;
    if (auto given = options.value("dict")) {
        path = std::move(*given);
    } else {
        DictionarySearch search = locate_default_dictionary(context.argv0);
        if (!search.found) throw CliError(kExitDictionary, describe_failed_search(search));
        path = std::move(*search.found);
    }
    // On failure the library has already said why on standard error.
    SegmenterHandle segmenter(morvik_with_dict(path.c_str()));
    if (!segmenter) throw CliError(kExitDictionary, "cannot load dictionary " + path);
    return segmenter;
}

}  // namespace morvik_cli
