// Loading of the shared benchmark text and segmenter.
#include "bench_input.hpp"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

namespace morvik_bench {
namespace {

// Prepares the input the benchmarks share, built on first use. cut_input loads the segmenter first
// and stops with a problem text if that fails. It then takes the text from a file or, when that
// gives nothing, generates one from the dictionary's words, and splits it into lines. The lines
// are views into the stored text, so the text must stay unchanged after the split.
std::string path_from_environment(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

// The first field of each dictionary line.
std::vector<std::string> dictionary_words(const std::string& dictionary) {
    std::vector<std::string> words;
    std::istringstream lines(dictionary);
    std::string line;
    while (std::getline(lines, line)) {
        // With no separator find_first_of gives npos and the whole line is the word; a line that
        // starts with a blank gives an empty word and is dropped.
        const std::string word = line.substr(0, line.find_first_of(" \t\r"));
        if (!word.empty()) words.push_back(word);
    }
    // generated_text takes a remainder by words.size(), so the list must never be empty, even when
    // the dictionary could not be read.
    if (words.empty()) words = {"我们", "北京", "大学", "研究", "生命", "起源", "中国", "人民"};
    return words;
}

// About target_size bytes, the same on every platform: a fixed linear
// congruential generator rather than a library distribution.
std::string generated_text(const std::vector<std::string>& words, std::size_t target_size) {
    static const char* const punctuation[] = {"，", "。", "、", "；", "：", "？", "！", "“", "”", "（", "）"};
    static const char* const ascii[] = {"PHP", "FFI", "Morvik", "UTF-8", "iPhone", "C++20", "hello"};
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    auto next = [&state](std::uint64_t bound) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // The low bits of such a generator repeat with short periods, so only the top 31 are used.
        // bound must not be zero.
        return (state >> 33) % bound;
    };
    std::string text;
    text.reserve(target_size + 256);
    // The size is checked only between lines, so the result may run past target_size by part of a
    // line but never ends inside a character.
    while (text.size() < target_size) {
        const std::uint64_t pieces = 10 + next(40);
        for (std::uint64_t i = 0; i < pieces; ++i) {
            const std::uint64_t kind = next(100);
            // Out of 100 draws about 75 are words, 12 punctuation, 6 ASCII, 5 numbers and 2
            // spaces; a draw of 90, for instance, picks from ascii.
            if (kind < 75) text += words[next(words.size())];
            else if (kind < 87) text += punctuation[next(std::size(punctuation))];
            else if (kind < 93) text += ascii[next(std::size(ascii))];
            else if (kind < 98) text += std::to_string(next(100000));
            else text += ' ';
        }
        text += "。\n";
    }
    return text;
}

}  // namespace

bool read_file(const std::string& path, std::string& contents) {
    std::ifstream in(path, std::ios::binary);
    // contents keeps its old value when the file cannot be opened.
    if (!in) return false;
    contents.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

std::vector<std::string_view> split_lines(std::string_view rest) {
    std::vector<std::string_view> lines;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        std::string_view line = rest.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        // Stepping past the newline keeps empty lines but adds none after a final one:
        // "a\r\n\nb\n" gives "a", "" and "b".
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    return lines;
}

const CutInput& cut_input() {
    static const CutInput input = [] {
        CutInput made;
        const std::string dictionary_path = path_from_environment("MORVIK_DICT", MORVIK_BENCH_DICT_FILE);
        made.segmenter.reset(morvik_with_dict(dictionary_path.c_str()));
        if (!made.segmenter) {
            made.problem = "cannot load dictionary " + dictionary_path;
            return made;
        }
        const std::string text_path = path_from_environment("MORVIK_BENCH_TEXT", MORVIK_BENCH_TEXT_FILE);
        if (read_file(text_path, made.text) && !made.text.empty()) {
            // Without a separator npos + 1 wraps to 0, which keeps the whole path.
            made.origin = text_path.substr(text_path.find_last_of("/\\") + 1);
        } else {
            std::string dictionary;
            read_file(dictionary_path, dictionary);
            made.text = generated_text(dictionary_words(dictionary), 500 * 1024);
            made.origin = "generated";
        }
        made.lines = split_lines(made.text);
        return made;
    }();
    return input;
}

}  // namespace morvik_bench
