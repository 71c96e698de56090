// The --json option: JSON string escaping and the word lists of one
// document per input line.
#include "json_output.hpp"

namespace morvik_cli {

OptionDef json_option() {
    return {"json", '\0', "", "print one JSON document per input line"};
}

void write_json_string(OutputBuffer& out, std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    out.write("\"");
    // Bytes that need no escape are written in runs.
    std::size_t run_start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Without the cast, bytes of multi-byte characters would be negative where char is signed,
        // and would be taken for control characters.
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') continue;
        out.write(text.substr(run_start, i - run_start));
        if (c == '"' || c == '\\') {
            const char escaped[2] = {'\\', static_cast<char>(c)};
            out.write(std::string_view(escaped, 2));
        } else {
            const char escaped[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
            out.write(std::string_view(escaped, 6));
        }
        run_start = i + 1;
    }
    // The run after the last escape, or the whole text when nothing was escaped. For a"b the
    // writes are a, then \", then b here.
    out.write(text.substr(run_start));
    out.write("\"");
}

void write_json_string(OutputBuffer& out, const CMorvikStr& text) {
    // With length 0 the data pointer is not used at all.
    write_json_string(out, text.len == 0 ? std::string_view() : std::string_view(text.data, text.len));
}

void write_json_words(OutputBuffer& out, const CMorvikWords* words) {
    out.write("[");
    for (std::uint64_t i = 0; i < words->len; ++i) {
        if (i != 0) out.write(",");
        write_json_string(out, words->words[i]);
    }
    out.write("]");
}

}  // namespace morvik_cli
