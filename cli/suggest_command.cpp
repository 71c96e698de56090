// morvik suggest: the frequency at which each word would stay whole.
#include "suggest_command.hpp"

#include <cstdio>
#include <string>

#include "cli_error.hpp"
#include "exit_codes.hpp"
#include "json_output.hpp"
#include "line_output.hpp"
#include "output_buffer.hpp"
#include "segmenter_setup.hpp"

namespace morvik_cli {

namespace {

// The word as the library sees it, with ill-formed UTF-8 replaced: the
// words of its precise cut, joined, give back the converted text.
std::string converted(const Morvik* segmenter, std::string_view word) {
    const WordsHandle words(morvik_cut(segmenter, word.data(), word.size(), false));
    std::string text;
    // Each piece is appended by its length, so zero bytes inside a word survive: the pieces "ab"
    // and "c" give "abc". The text is a copy of its own and can be returned after the words are
    // released.
    for (std::uint64_t i = 0; i < words->len; ++i) {
        const CMorvikStr& piece = words->words[i];
        text.append(piece.data, static_cast<std::size_t>(piece.len));
    }
    return text;
}

int run_suggest(const ParsedOptions& options, const CommandContext& context) {
    const bool json = options.has("json");
    // Comes before open_segmenter, so a usage error here or in the operand check below costs no
    // dictionary load.
    const LineOutputSettings output = line_output_settings(options);
    // An empty word would give a line that no dictionary reads back as
    // that word.
    for (const std::string& word : options.operands()) {
        // A UsageError, so run_morvik adds the command's usage; an empty line met later is a
        // CliError and gets the message alone.
        if (word.empty()) throw UsageError("the word to suggest a frequency for is empty");
    }
    const SegmenterHandle segmenter = open_segmenter(options, context);

    // Shared by all calls of the formatter and changed without a lock, so the calls must not
    // overlap. suggest_command() accordingly leaves out jobs_option(), which tag offers.
    std::uint64_t line_number = 0;
    InputLines words(options.operands(), true);
    return write_each_line(words, output, [&](std::string_view word, OutputBuffer& out) {
        ++line_number;
        if (word.empty()) {
            throw CliError(kExitFailure, "line " + std::to_string(line_number) +
                                             " of standard input is empty: suggest needs a word on each line");
        }
        // The library gets the word as it was read; the converted text is only for printing.
        const std::uint64_t freq = morvik_suggest_freq(segmenter.get(), word.data(), word.size());
        const std::string shown = converted(segmenter.get(), word);
        if (json) {
            out.write("{\"word\":");
            write_json_string(out, shown);
            out.write(",\"freq\":");
            write_decimal(out, freq);
            // No line end is written in either form, as a LineFormatter leaves that to its caller.
            // The plain form of "ab" with frequency 7 is "ab 7".
            out.write("}");
        } else {
            out.write(shown);
            out.write(" ");
            write_decimal(out, freq);
        }
    });
}

}  // namespace

Command suggest_command() {
    std::vector<OptionDef> options = {json_option(), line_buffered_option()};
    for (OptionDef& shared : segmenter_options()) options.push_back(shared);
    // Designated initializers have to keep the order in which Command declares its members.
    return {
        .name = "suggest",
        .operands = "[WORD ...]",
        .summary = "suggest the frequency that keeps a word whole",
        .description =
            "Prints for each WORD, or each line of standard input when there is no\n"
            "WORD, the word and the frequency at which the precise cut without the\n"
            "hidden Markov model keeps it whole (never less than its present\n"
            "frequency): a line for a user dictionary. With --json each line gives\n"
            "{\"word\":...,\"freq\":...}.",
        .options = std::move(options),
        .run = run_suggest,
    };
}

}  // namespace morvik_cli
