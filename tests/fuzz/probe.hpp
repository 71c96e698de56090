// Probing a segmenter in the fuzz targets: the results of the reading
// exports on one text, checked against a dictionary model, and kept as a
// fingerprint so that two segmenters (or one before and after a call) can
// be compared.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "c_lists.hpp"
#include "dict_model.hpp"
#include "morvik.h"
#include "oracles.hpp"
#include "reference_utf8.hpp"

namespace fuzz {

// Caller bytes in a block of exactly their size, so that AddressSanitizer
// sees any read past them.
class Bytes {
public:
    explicit Bytes(std::string_view s) : size_(s.size()), data_(new char[s.size() ? s.size() : 1]) {
        std::copy(s.begin(), s.end(), data_.get());
    }
    const char* data() const { return size_ ? data_.get() : nullptr; }
    std::uint64_t size() const { return size_; }

private:
    std::size_t size_;
    std::unique_ptr<char[]> data_;
};

inline std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += w;
    return out;
}

// Runs the reading exports on `bytes`, checks what the model predicts and
// appends the results to `fingerprint`.
inline void probe(const Morvik* m, const DictModel& dict, std::string_view raw,
                  std::vector<std::string>& fingerprint) {
    const Bytes bytes(raw);
    const std::string text = lossy(raw);
    auto record = [&](const std::vector<std::string>& words) {
        fingerprint.insert(fingerprint.end(), words.begin(), words.end());
        fingerprint.emplace_back("\x01");  // end of one result
    };
    for (const bool hmm : {false, true}) {
        const auto words = take(morvik_cut(m, bytes.data(), bytes.size(), hmm));
        FUZZ_CHECK(joined(words) == text, "precise cut of " + show(raw) + " gave " + show(words));
        record(words);
    }
    const auto all = take(morvik_cut_all(m, bytes.data(), bytes.size()));
    const auto expected_all = expected_cut_all(text, dict);
    FUZZ_CHECK(all == expected_all,
               "full cut of " + show(raw) + " gave " + show(all) + ", expected " + show(expected_all));
    record(all);

    std::vector<std::string> tag_list;
    for (const auto& t : take(morvik_tag(m, bytes.data(), bytes.size(), false))) {
        const auto* entry = dict.find(t.word);
        FUZZ_CHECK(t.tag == (entry ? entry->tag : word_class(t.word)),
                   "tag " + show(t.tag) + " of " + show(t.word));
        tag_list.push_back(t.word + "/" + t.tag);
    }
    record(tag_list);

    const std::uint64_t f = morvik_suggest_freq(m, bytes.data(), bytes.size());
    const auto* entry = dict.find(text);
    FUZZ_CHECK(f >= 1 && (!entry || f >= entry->freq), "suggested frequency for " + show(raw));
    record({std::to_string(f)});
}

}  // namespace fuzz
