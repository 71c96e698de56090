// What the fuzz targets know of a segmenter's dictionary, kept beside it:
// every word with its frequency and tag, updated the way loading and word
// addition promise to update it.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "reference_utf8.hpp"

namespace fuzz {

// The ideograph ranges of the blocks the full cut looks words up in.
inline bool is_ideograph(char32_t cp) {
    struct Range {
        char32_t lo, hi;
    };
    static constexpr Range kRanges[] = {
        {0x3400, 0x4DBF},   {0x4E00, 0x9FFF},   {0xF900, 0xFAFF},
        {0x20000, 0x2A6DF}, {0x2A700, 0x2B73F}, {0x2B740, 0x2B81F},
        {0x2B820, 0x2CEAF}, {0x2CEB0, 0x2EBEF}, {0x2F800, 0x2FA1F},
    };
    for (const Range& r : kRanges) {
        if (cp >= r.lo && cp <= r.hi) return true;
    }
    return false;
}

inline bool all_ideographs(std::string_view word) {
    if (word.empty()) return false;
    for (char32_t cp : code_points(word)) {
        if (!is_ideograph(cp)) return false;
    }
    return true;
}

class DictModel {
public:
    struct Entry {
        std::uint64_t freq;
        std::string tag;
    };

    // Adds a word, or gives a known one a new frequency; its tag stays.
    void put(const std::string& word, std::uint64_t freq, const std::string& tag) {
        auto [it, inserted] = entries_.try_emplace(word, Entry{freq, tag});
        if (!inserted) it->second.freq = freq;
        else if (all_ideographs(word)) ideograph_words_.push_back(word);
    }

    // A well-formed dictionary text whose fields are separated by single
    // ASCII spaces (the fixed dictionaries of the targets).
    void put_lines(std::string_view text) {
        while (!text.empty()) {
            const std::size_t lf = text.find('\n');
            std::string_view line = text.substr(0, lf);
            text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
            std::vector<std::string> fields;
            for (std::size_t at = 0; at <= line.size();) {
                const std::size_t sp = std::min(line.find(' ', at), line.size());
                if (sp > at) fields.emplace_back(line.substr(at, sp - at));
                at = sp + 1;
            }
            if (fields.empty()) continue;
            put(fields[0], fields.size() > 1 ? std::stoull(fields[1]) : 0,
                fields.size() > 2 ? fields[2] : std::string());
        }
    }

    const Entry* find(std::string_view word) const {
        const auto it = entries_.find(std::string(word));
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool contains(std::string_view word) const { return find(word) != nullptr; }

    // The words made of ideographs only: the ones the full cut can find.
    const std::vector<std::string>& ideograph_words() const { return ideograph_words_; }
    const std::map<std::string, Entry>& entries() const { return entries_; }

private:
    std::map<std::string, Entry> entries_;
    std::vector<std::string> ideograph_words_;
};

}  // namespace fuzz
