// morvik tokenize: the words of each line with their character offsets, in
// the default or the search mode.
#include "tokenize_command.hpp"

#include <cstdio>

#include "json_output.hpp"
#include "line_output.hpp"
#include "output_buffer.hpp"
#include "segmenter_setup.hpp"
#include "width_folding.hpp"

namespace morvik_cli {

namespace {

// word[start,end) for each token, separated by " / ".
void write_tokens(OutputBuffer& out, const CMorvikTokens* tokens) {
    // An empty list writes nothing. The separator goes before every token but the first, so none
    // trails: ab at characters 0 to 2 and cd at 2 to 4 come out as ab[0,2) / cd[2,4).
    for (std::uint64_t i = 0; i < tokens->len; ++i) {
        const CMorvikToken& token = tokens->tokens[i];
        if (i != 0) out.write(" / ");
        out.write(token.word);
        out.write("[");
        write_decimal(out, token.start);
        out.write(",");
        write_decimal(out, token.end);
        out.write(")");
    }
}

// {"tokens":[{"word":...,"start":...,"end":...},...]}
void write_json_tokens(OutputBuffer& out, const CMorvikTokens* tokens) {
    // The brackets stand outside the loop, so a line without tokens still gives a complete
    // document, {"tokens":[]}.
    out.write("{\"tokens\":[");
    for (std::uint64_t i = 0; i < tokens->len; ++i) {
        const CMorvikToken& token = tokens->tokens[i];
        if (i != 0) out.write(",");
        out.write("{\"word\":");
        // No quotes are written here around the word: write_json_string has to supply them,
        // whereas the offsets are bare decimal numbers.
        write_json_string(out, token.word);
        out.write(",\"start\":");
        write_decimal(out, token.start);
        out.write(",\"end\":");
        write_decimal(out, token.end);
        out.write("}");
    }
    out.write("]}");
}

// The options are read and the segmenter opened once, before the first line is handled; the
// callback captures them by reference and keeps nothing of its own from one line to the next.
int run_tokenize(const ParsedOptions& options, const CommandContext& context) {
    const std::int32_t mode = options.has("search") ? 1 : 0;
    const bool hmm = !options.has("no-hmm");
    const bool json = options.has("json");
    const bool fold = folds_width(options);
    const LineOutputSettings output = line_output_settings(options);
    const SegmenterHandle segmenter = open_segmenter(options, context);
    InputLines input = command_input(options);

    return write_each_line(input, output, [&](std::string_view line, OutputBuffer& out) {
        // The order of these locals matters: folded owns the text to segment and the translated
        // list, tokens owns the library's list, and both have to live until the line is written.
        FoldedLine folded(line, fold);
        const std::string_view text = folded.text();
        const TokensHandle tokens(morvik_tokenize(segmenter.get(), text.data(), text.size(), mode, hmm));
        // The library's words are pieces of the folded text; this turns them into spans of the
        // line as written. Without folding, shown is the very list that tokens holds.
        const CMorvikTokens* shown = folded.tokens(tokens.get());
        if (json) {
            write_json_tokens(out, shown);
        } else {
            write_tokens(out, shown);
        }
    });
}

}  // namespace

Command tokenize_command() {
    std::vector<OptionDef> options = {
        {"search", '\0', "", "search cut: long words also give the dictionary words in them"},
        {"no-hmm", '\0', "", "precise cut without the hidden Markov model"},
        fold_width_option(),
        no_fold_width_option(),
        json_option(),
        text_option(),
        line_buffered_option(),
        jobs_option(),
    };
    // The options shared by the segmenting commands go last, so the help lists them after the ones
    // specific to this command.
    for (OptionDef& shared : segmenter_options()) options.push_back(shared);
    return {
        .name = "tokenize",
        .operands = "[FILE ... | --text TEXT ...]",
        .summary = "split text into words with their character offsets",
        .description =
            "Like cut, but each word is followed by its offsets in the line, counted in\n"
            "characters: word[start,end). With --search the pieces of a word come\n"
            "before it and overlap it. Full-width forms are cut as cut cuts them, unless\n"
            "--no-fold-width; offsets count the characters as written. With --json\n"
            "each line gives\n"
            "{\"tokens\":[{\"word\":...,\"start\":...,\"end\":...},...]}.",
        .options = std::move(options),
        .run = run_tokenize,
    };
}

}  // namespace morvik_cli
