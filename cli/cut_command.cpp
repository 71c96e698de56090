// morvik cut: the options of the three cuts and the writing of each line's
// words.
#include "cut_command.hpp"

#include <cstdio>

#include "cli_error.hpp"
#include "json_output.hpp"
#include "line_output.hpp"
#include "output_buffer.hpp"
#include "segmenter_setup.hpp"
#include "width_folding.hpp"

namespace morvik_cli {

namespace {

// Settles the options once, then hands write_each_line a callback that cuts and prints one line.
// Conflicting options throw before the segmenter is opened, so a bad combination costs no
// dictionary load.
int run_cut(const ParsedOptions& options, const CommandContext& context) {
    const bool full = options.has("all");
    const bool search = options.has("search");
    if (full && search) throw UsageError("options --all and --search exclude each other");
    // The full cut's words overlap, and the exports give no offsets for
    // them to map back by: it cuts the text as written.
    if (full && options.has("fold-width")) throw UsageError("options --all and --fold-width exclude each other");
    // With --all this is false without asking folds_width, so a full cut never folds, whatever the
    // default is.
    const bool fold = !full && folds_width(options);
    const bool hmm = !options.has("no-hmm");
    const bool json = options.has("json");
    const LineOutputSettings output = line_output_settings(options);
    const SegmenterHandle segmenter = open_segmenter(options, context);
    InputLines input = command_input(options);

    // The callback captures by reference and only reads the captured settings and segmenter. What
    // it creates for a line stays in its own locals, so no line depends on another.
    return write_each_line(input, output, [&](std::string_view line, OutputBuffer& out) {
        FoldedLine folded(line, fold);
        const std::string_view text = folded.text();
        // A plain pointer that frees nothing. The handles and the folded line are declared outside
        // the branches so that they outlive it until the output is written.
        const CMorvikWords* shown = nullptr;
        WordsHandle words;
        TokensHandle tokens;
        // Only --search with folding comes here; --search --no-fold-width takes the other branch.
        if (search && fold) {
            // The search cut's words, with the offsets to map them back by.
            tokens.reset(morvik_tokenize(segmenter.get(), text.data(), text.size(), 1, hmm));
            shown = folded.token_words(tokens.get());
        } else {
            // The full cut is tested first and takes no hmm argument, so --no-hmm changes nothing
            // with --all.
            words.reset(full     ? morvik_cut_all(segmenter.get(), text.data(), text.size())
                        : search ? morvik_cut_for_search(segmenter.get(), text.data(), text.size(), hmm)
                                 : morvik_cut(segmenter.get(), text.data(), text.size(), hmm));
            shown = folded.words(words.get());
        }
        // Neither form writes a line end here. Two words A and B give {"words":["A","B"]} or A /
        // B.
        if (json) {
            out.write("{\"words\":");
            write_json_words(out, shown);
            out.write("}");
        } else {
            write_words(out, shown, " / ");
        }
    });
}

}  // namespace

Command cut_command() {
    // run_cut looks these options up by the same strings, so a name must change in both places.
    std::vector<OptionDef> options = {
        {"no-hmm", '\0', "", "precise cut without the hidden Markov model"},
        {"all", '\0', "", "full cut: every dictionary word in the text, overlapping"},
        {"search", '\0', "", "search cut: long words also give the dictionary words in them"},
        fold_width_option(),
        no_fold_width_option(),
        json_option(),
        text_option(),
        line_buffered_option(),
        jobs_option(),
    };
    // The shared options are copied in after the command's own.
    for (OptionDef& shared : segmenter_options()) options.push_back(shared);
    return {
        .name = "cut",
        .operands = "[FILE ... | --text TEXT ...]",
        .summary = "split text into words",
        .description =
            "Splits each line of the FILEs (standard input when there is none, and\n"
            "for -) into words and prints them separated by \" / \", one output line\n"
            "per input line. With --text each TEXT is one line of input instead.\n"
            "The default is the precise cut with the hidden Markov model for words\n"
            "missing from the dictionary. Full-width letters, digits and signs\n"
            "(U+FF01-U+FF5E) are cut as their ASCII forms and U+3000 as a space, and\n"
            "the words are shown as written: ｉｎｔｅｒｎｅｔ进入中国 gives\n"
            "ｉｎｔｅｒｎｅｔ / 进入 / 中国. --no-fold-width cuts them one character at\n"
            "a time, as --all always does. With --json each line gives {\"words\":[...]}.",
        .options = std::move(options),
        .run = run_cut,
    };
}

}  // namespace morvik_cli
