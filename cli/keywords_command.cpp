// morvik keywords: the TF-IDF and TextRank options and the printing of each
// document's keywords.
#include "keywords_command.hpp"

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "cli_error.hpp"
#include "exit_codes.hpp"
#include "json_output.hpp"
#include "input_lines.hpp"
#include "line_output.hpp"
#include "output_buffer.hpp"
#include "segmenter_setup.hpp"
#include "width_folding.hpp"

#include "engine/text/utf8.hpp"
#include "engine/text/width_fold.hpp"

namespace morvik_cli {

namespace {

// Extracts keywords document by document and prints one output line for each. run_keywords settles
// the options first, then opens the segmenter and the input, and puts the work for one document
// into the format lambda. With --per-line that lambda goes to write_each_line, which may run it on
// several threads; otherwise it is called here for each text operand, for the whole of standard
// input, or for each file.
constexpr std::uint64_t kDefaultTopK = 20;

// Accepts the full range of 64 bits, 0 included. "20" is consumed to its end and gives 20; "20x"
// stops at the x, and a number too large for 64 bits sets error, so both end in a UsageError.
std::uint64_t parse_top_k(const std::string& text) {
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars takes no sign for unsigned numbers, but an empty text or
    // trailing bytes must fail too.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        throw UsageError("-k " + text + ": not a number from 0 to 18446744073709551615");
    }
    return value;
}

// The tags of every --pos, split at commas; empty pieces are dropped, so
// "--pos=" alone allows every tag.
std::vector<std::string> allowed_tags(const ParsedOptions& options) {
    // Owned copies rather than views, because run_keywords needs each tag as a NUL-terminated
    // string, and a piece cut from a list ends at a comma.
    std::vector<std::string> tags;
    // A repeated --pos adds to the tags: "--pos n --pos vn" gives the same list as "--pos n,vn".
    for (const std::string& list : options.values("pos")) {
        // The library would only report such tags on standard error and
        // match nothing.
        const morvik::utf8::Validation check = morvik::utf8::validate(list);
        if (!check.ok) throw UsageError("--pos: the tags are not valid UTF-8 (" + morvik::utf8::describe(check) + ")");
        std::string_view rest = list;
        // Each round takes the piece before the next comma and removes it with that comma. "n,,vn"
        // gives n, then an empty piece that is dropped, then vn; no comma is left there, so substr
        // takes the whole rest and the loop ends.
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view tag = rest.substr(0, comma);
            if (!tag.empty()) tags.emplace_back(tag);
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        }
    }
    return tags;
}

// A whole input as one document; its lines are joined with "\n", so that
// CR LF line ends become LF.
std::string whole_document(InputLines& input) {
    std::string document;
    std::string_view line;
    // A flag rather than a test for an empty document, which would lose leading blank lines: the
    // lines "" and "a" must give "\na", not "a". No line end is added after the last line.
    bool first = true;
    while (input.next(line)) {
        if (!first) document += '\n';
        // Copied at once, as the view is valid only until the next call of next().
        document.append(line);
        first = false;
    }
    return document;
}

int run_keywords(const ParsedOptions& options, const CommandContext& context) {
    const bool textrank = options.has("textrank");
    const bool json = options.has("json");
    const bool fold = folds_width(options);
    // The option values are checked before the segmenter is opened, so a mistyped number or tag
    // list is reported without first loading a dictionary.
    const std::uint64_t top_k = options.has("top-k") ? parse_top_k(*options.value("top-k")) : kDefaultTopK;
    const std::vector<std::string> tags = allowed_tags(options);
    std::vector<const char*> tag_pointers;
    // These pointers refer to the strings in tags, so tags must stay unchanged and alive for as
    // long as format can be called.
    for (const std::string& tag : tags) tag_pointers.push_back(tag.c_str());
    const bool per_line = options.has("per-line");
    const LineOutputSettings output = line_output_settings(options);
    // A document is not shared out over threads.
    if (!per_line && options.has("jobs")) throw UsageError("option --jobs needs --per-line");

    const SegmenterHandle segmenter = open_segmenter(options, context);
    InputLines input = command_input(options);
    // One TF-IDF extractor for all documents; extracting only reads it, so
    // the --jobs threads share it.
    const TfidfHandle tfidf(textrank ? nullptr : morvik_tfidf_new(segmenter.get()));

    // Runs on several threads at once under --jobs. What it captures is only read, and the text it
    // builds lives in locals of each call; keep it so when adding to it. It writes no line end,
    // which is left to the caller, here or in write_each_line.
    const auto format = [&](std::string_view as_given, OutputBuffer& out) {
        // Keywords of folded text come in their folded spelling.
        std::string converted;
        // Folding works on decoded text, so the bytes are decoded first; without folding the
        // string stays empty and the document is used as given, with no copy made.
        const std::string folded =
            fold ? morvik::fold_width(morvik::utf8::to_text_lossy(as_given, converted)) : std::string();
        // Only a view, of folded or of the caller's text, so folded has to outlive the extraction
        // below.
        const std::string_view document = fold ? std::string_view(folded) : as_given;
        // With no tags the list is passed as null with a count of 0, meaning no filter, rather
        // than as the data() of an empty vector, which need not be null.
        const char* const* allowed = tag_pointers.empty() ? nullptr : tag_pointers.data();
        const WordsHandle keywords(
            textrank ? morvik_textrank_extract(segmenter.get(), document.data(), document.size(), top_k,
                                               allowed, tag_pointers.size())
                     : morvik_tfidf_extract(tfidf.get(), document.data(), document.size(), top_k, allowed,
                                            tag_pointers.size()));
        if (json) {
            out.write("{\"keywords\":");
            write_json_words(out, keywords.get());
            out.write("}");
        } else {
            write_words(out, keywords.get(), " / ");
        }
    };
    if (per_line) return write_each_line(input, output, format);

    OutputBuffer out(stdout, output.line_flush);
    // With --text, next() returns one operand at a time, so an operand with line breaks inside it
    // is still one document.
    if (options.has("text")) {
        std::string_view text;
        while (input.next(text)) {
            format(text, out);
            out.end_line();
        }
    } else if (options.operands().empty()) {
        format(whole_document(input), out);
        out.end_line();
    } else {
        // Each file is a document; files were checked by command_input.
        for (const std::string& name : options.operands()) {
            // A separate InputLines for each name keeps the documents apart; reading them through
            // input would join all files into one stream. The outer input has served here only for
            // its check of the files.
            InputLines file({name}, false);
            format(whole_document(file), out);
            out.end_line();
        }
    }
    out.finish();
    return kExitOk;
}

}  // namespace

Command keywords_command() {
    std::vector<OptionDef> options = {
        {"textrank", '\0', "", "rank by TextRank instead of TF-IDF"},
        {"top-k", 'k', "N", "print at most N keywords (default 20)"},
        {"pos", '\0', "TAGS", "only words with one of these comma-separated tags, e.g. n,ns,vn"},
        {"per-line", '\0', "", "each input line is a document of its own"},
        fold_width_option(),
        no_fold_width_option(),
        json_option(),
        {"text", 't', "", "the operands are the documents, not files"},
        line_buffered_option(),
        jobs_option(),
    };
    // The options shared with other commands follow this command's own, and must be added before
    // the list is moved into the Command below.
    for (OptionDef& shared : segmenter_options()) options.push_back(shared);
    // Designated initializers have to follow the order in which Command declares its fields.
    return {
        .name = "keywords",
        .operands = "[FILE ... | --text TEXT ...]",
        .summary = "extract the keywords of a text",
        .description =
            "Prints the keywords of each document, best first and separated by \" / \",\n"
            "one output line per document. A document is each FILE, or all of standard\n"
            "input when there is none (and for -); each TEXT with --text; each input\n"
            "line with --per-line, which also takes --jobs and --line-buffered as cut\n"
            "does. TF-IDF weighs each word's count in the text by its IDF from the\n"
            "built-in table; --textrank ranks the words by their links to the words near\n"
            "them instead. Without --pos TextRank ranks words of every tag (每天/r too),\n"
            "so it is mostly run with --pos n,ns,vn,v, nouns, places and verbs (n,ns,vn\n"
            "for nouns alone). Only words of two or more characters that are not English\n"
            "stop words are counted or linked (TextRank lists the others last).\n"
            "Full-width forms are folded to ASCII first, unless --no-fold-width, and\n"
            "the keywords are given folded (ｉｎｔｅｒｎｅｔ counts as internet). With\n"
            "--json each line gives {\"keywords\":[...]}.",
        .options = std::move(options),
        .run = run_keywords,
    };
}

}  // namespace morvik_cli
