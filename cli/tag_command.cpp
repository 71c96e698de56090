// morvik tag: the words of each line with their part-of-speech tags.
#include "tag_command.hpp"

#include <cstdio>

#include "json_output.hpp"
#include "line_output.hpp"
#include "output_buffer.hpp"
#include "segmenter_setup.hpp"
#include "width_folding.hpp"

namespace morvik_cli {

namespace {

// word/tag for each word, separated by spaces.
void write_tags(OutputBuffer& out, const CMorvikTags* tags) {
    for (std::uint64_t i = 0; i < tags->len; ++i) {
        // The separator goes before every word but the first, so a line without words gives an
        // empty answer. A word with an empty tag still gets its slash, as in "ab/".
        if (i != 0) out.write(" ");
        out.write(tags->tags[i].word);
        out.write("/");
        out.write(tags->tags[i].tag);
    }
}

// {"tags":[{"word":...,"tag":...},...]}
void write_json_tags(OutputBuffer& out, const CMorvikTags* tags) {
    // The brackets are written outside the loop, so a line without words still gives a complete
    // object, {"tags":[]}.
    out.write("{\"tags\":[");
    for (std::uint64_t i = 0; i < tags->len; ++i) {
        if (i != 0) out.write(",");
        out.write("{\"word\":");
        // write_json_string supplies the quotes as well, which is why the literals around it hold
        // none for the values.
        write_json_string(out, tags->tags[i].word);
        out.write(",\"tag\":");
        write_json_string(out, tags->tags[i].tag);
        out.write("}");
    }
    out.write("]}");
}

int run_tag(const ParsedOptions& options, const CommandContext& context) {
    const bool hmm = !options.has("no-hmm");
    const bool json = options.has("json");
    const bool fold = folds_width(options);
    // Read before the segmenter is opened, so a bad --jobs is reported without waiting for the
    // dictionary.
    const LineOutputSettings output = line_output_settings(options);
    const SegmenterHandle segmenter = open_segmenter(options, context);
    InputLines input = command_input(options);

    // With --jobs this runs on several threads at once. They share the segmenter and the flags,
    // which are only read here; the folded line and the tags are local to each call.
    return write_each_line(input, output, [&](std::string_view line, OutputBuffer& out) {
        FoldedLine folded(line, fold);
        const std::string_view text = folded.text();
        const TagsHandle tags(morvik_tag(segmenter.get(), text.data(), text.size(), hmm));
        // The tags were found on the folded text, and this gives the words back as written:
        // ｉｎｔｅｒｎｅｔ is tagged eng through its folded form but printed in its wide letters. Both
        // folded and tags stay alive until the answer is written.
        const CMorvikTags* shown = folded.tags(tags.get());
        if (json) {
            write_json_tags(out, shown);
        } else {
            write_tags(out, shown);
        }
    });
}

}  // namespace

Command tag_command() {
    std::vector<OptionDef> options = {
        {"no-hmm", '\0', "", "precise cut without the hidden Markov model"},
        fold_width_option(),
        no_fold_width_option(),
        json_option(),
        text_option(),
        line_buffered_option(),
        jobs_option(),
    };
    // The shared dictionary options come last, after those of the command itself.
    for (OptionDef& shared : segmenter_options()) options.push_back(shared);
    // options is moved from in this initializer, so anything to be added to it has to be added
    // above.
    return {
        .name = "tag",
        .operands = "[FILE ... | --text TEXT ...]",
        .summary = "split text into words with part-of-speech tags",
        .description =
            "Cuts like cut and prints each word as word/tag, separated by spaces. A\n"
            "dictionary word has its dictionary tag, which may be empty; any other word\n"
            "is m (a number), eng (Latin letters) or x. Unless --no-fold-width, the tags\n"
            "are those of the folded words (ｉｎｔｅｒｎｅｔ/eng), shown as written. With\n"
            "--json each line gives\n"
            "{\"tags\":[{\"word\":...,\"tag\":...},...]}.",
        .options = std::move(options),
        .run = run_tag,
    };
}

}  // namespace morvik_cli
