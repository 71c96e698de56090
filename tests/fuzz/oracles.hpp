// Results the fuzz targets can predict exactly from a dictionary model, and
// the shapes the words of a cut must have, written from the documented
// rules rather than from the engine's code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dict_model.hpp"
#include "reference_utf8.hpp"

namespace fuzz {

struct Token {
    std::string word;
    std::uint64_t start;
    std::uint64_t end;
    bool operator==(const Token&) const = default;
};

inline bool is_ascii_alnum(char32_t c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Full cut of well-formed text: in each run of ideographs, from each
// character on, every dictionary word found there, shortest first; between
// the runs, stretches of ASCII letters, digits, '+', '#' and line feeds as
// one word each and every other character as a word of its own.
inline std::vector<std::string> expected_cut_all(const std::string& text, const DictModel& dict) {
    const std::vector<std::size_t> at = char_starts(text);
    const std::vector<char32_t> cps = code_points(text);
    auto keeps_together = [](char32_t c) { return is_ascii_alnum(c) || c == '+' || c == '#' || c == '\n'; };
    std::vector<std::string> out;
    std::size_t i = 0;
    while (i < cps.size()) {
        if (is_ideograph(cps[i])) {
            for (; i < cps.size() && is_ideograph(cps[i]); ++i) {
                std::vector<std::string> found;
                for (const std::string& w : dict.ideograph_words()) {
                    if (text.compare(at[i], w.size(), w) == 0) found.push_back(w);
                }
                std::sort(found.begin(), found.end(),
                          [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
                out.insert(out.end(), found.begin(), found.end());
            }
        } else if (keeps_together(cps[i])) {
            const std::size_t from = i;
            while (i < cps.size() && !is_ideograph(cps[i]) && keeps_together(cps[i])) ++i;
            out.push_back(text.substr(at[from], at[i] - at[from]));
        } else {
            out.push_back(text.substr(at[i], at[i + 1] - at[i]));
            ++i;
        }
    }
    return out;
}

// Search-mode tokens from the words of the precise cut: each word of n
// characters preceded by its two-character dictionary pieces (when n > 2)
// and then its three-character ones (when n > 3), in order of start.
inline std::vector<Token> expected_search_tokens(const std::vector<std::string>& precise,
                                                 const DictModel& dict) {
    std::vector<Token> out;
    std::uint64_t pos = 0;
    for (const std::string& word : precise) {
        const std::vector<std::size_t> at = char_starts(word);
        const std::size_t n = at.size() - 1;
        for (std::size_t piece = 2; piece <= 3; ++piece) {
            if (n <= piece) continue;
            for (std::size_t j = 0; j + piece <= n; ++j) {
                const std::string p = word.substr(at[j], at[j + piece] - at[j]);
                if (dict.contains(p)) out.push_back(Token{p, pos + j, pos + j + piece});
            }
        }
        out.push_back(Token{word, pos, pos + n});
        pos += n;
    }
    return out;
}

// The tag of a word the dictionary lacks: by its ASCII letters and digits.
inline std::string word_class(std::string_view word) {
    bool letter = false, digit = false;
    for (char32_t c : code_points(word)) {
        if (c >= '0' && c <= '9') digit = true;
        else if (is_ascii_alnum(c)) letter = true;
    }
    if (letter) return "eng";
    return digit ? "m" : "x";
}

// A word of the precise cut without the HMM is a dictionary word, one
// character, a run of ASCII letters and digits, or a CR LF pair.
inline bool is_plain_cut_word(const std::string& word, const DictModel& dict) {
    if (dict.contains(word) || char_count(word) == 1 || word == "\r\n") return true;
    for (char32_t c : code_points(word)) {
        if (!is_ascii_alnum(c)) return false;
    }
    return true;
}

}  // namespace fuzz
