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
#include "engine/text/utf8.hpp"
#include "exit_codes.hpp"
#include "json_output.hpp"
#include "line_reader.hpp"
#include "output_buffer.hpp"
#include "segmenter_setup.hpp"
#include "width_folding.hpp"

#include "engine/text/utf8.hpp"
#include "engine/text/width_fold.hpp"

namespace morvik_cli {

namespace {

constexpr std::uint64_t kDefaultTopK = 20;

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
    std::vector<std::string> tags;
    for (const std::string& list : options.values("pos")) {
        // The library would only report such tags on standard error and
        // match nothing.
        const morvik::utf8::Validation check = morvik::utf8::validate(list);
        if (!check.ok) throw UsageError("--pos: the tags are not valid UTF-8 (" + morvik::utf8::describe(check) + ")");
        std::string_view rest = list;
        while (!rest.empty()) {
            const std::size_t comma = rest.find(',');
            const std::string_view tag = rest.substr(0, comma);
            if (!tag.empty()) tags.emplace_back(tag);
            rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
        }
    }
    return tags;
}

// Standard input as one document; its lines are joined with "\n", so that
// CR LF line ends become LF.
std::string whole_input() {
    LineReader reader(stdin);
    std::string document;
    std::string_view line;
    bool first = true;
    while (reader.next(line)) {
        if (!first) document += '\n';
        document.append(line);
        first = false;
    }
    return document;
}

int run_keywords(const ParsedOptions& options, const CommandContext& context) {
    const bool textrank = options.has("textrank");
    const bool json = options.has("json");
    const bool fold = folds_width(options);
    const std::uint64_t top_k = options.has("top-k") ? parse_top_k(*options.value("top-k")) : kDefaultTopK;
    const std::vector<std::string> tags = allowed_tags(options);
    std::vector<const char*> tag_pointers;
    for (const std::string& tag : tags) tag_pointers.push_back(tag.c_str());

    const SegmenterHandle segmenter = open_segmenter(options, context);
    // One TF-IDF extractor for all documents.
    const TfidfHandle tfidf(textrank ? nullptr : morvik_tfidf_new(segmenter.get()));

    OutputBuffer out(stdout, is_terminal(stdout));
    auto handle = [&](std::string_view as_given) {
        // Keywords of folded text come in their folded spelling.
        std::string converted;
        const std::string folded =
            fold ? morvik::fold_width(morvik::utf8::to_text_lossy(as_given, converted)) : std::string();
        const std::string_view document = fold ? std::string_view(folded) : as_given;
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
        out.end_line();
    };
    if (options.operands().empty()) {
        handle(whole_input());
    } else {
        for (const std::string& operand : options.operands()) handle(operand);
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
        fold_width_option(),
        no_fold_width_option(),
        json_option(),
    };
    for (OptionDef& shared : segmenter_options()) options.push_back(shared);
    return {
        .name = "keywords",
        .operands = "[TEXT ...]",
        .summary = "extract the keywords of a text",
        .description =
            "Prints the keywords of each TEXT, or of all of standard input as one\n"
            "document when there is no TEXT, best first and separated by \" / \", one\n"
            "output line per document. TF-IDF weighs each word's count in the text by\n"
            "its IDF from the built-in table; --textrank ranks the words by their links\n"
            "to the words near them instead. Only words of two or more characters that\n"
            "are not English stop words are counted or linked (TextRank lists the others\n"
            "last). Full-width forms are folded to ASCII first, unless --no-fold-width,\n"
            "and the keywords are given folded (ｉｎｔｅｒｎｅｔ counts as internet). With --json\n"
            "each line gives {\"keywords\":[...]}.",
        .options = std::move(options),
        .run = run_keywords,
    };
}

}  // namespace morvik_cli
