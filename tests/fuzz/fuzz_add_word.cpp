// Sequences of morvik_add_word mixed with cuts and dictionary loads, on a
// segmenter that starts empty or from a fixed dictionary. A model of the dictionary follows every
// addition; after each step the full cut must find exactly the model's
// words, tags must be the model's, the search pieces its words, and the
// frequency returned must be the one given or, without one, the one
// suggested just before.
//
// Input: consumed by FuzzedDataProvider as a start flag and then
// operations, each an opcode and its operands.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "c_lists.hpp"
#include "dict_model.hpp"
#include "fixed_dicts.hpp"
#include "morvik.h"
#include "oracles.hpp"
#include "probe.hpp"
#include "reference_dict.hpp"
#include "scratch_file.hpp"

namespace {

using fuzz::show;

// Removed again when the process exits.
fuzz::ScratchFile& fixed_file() {
    static fuzz::ScratchFile file("add-word-fixed");
    return file;
}
fuzz::ScratchFile& load_file() {
    static fuzz::ScratchFile file("add-word-load");
    return file;
}
constexpr int kMaxOperations = 64;

enum Operation { AddNew, AddKnown, CutWords, CutBytes, Search, LoadDict, kOperations };

struct State {
    Morvik* m;
    fuzz::DictModel dict;
    std::vector<std::string> words;  // the model's words, for picking
};

std::int64_t consume_freq(FuzzedDataProvider& in) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
        case 0: return -1;  // none: the suggested frequency
        case 1: return in.ConsumeIntegral<std::int64_t>();
        case 2: return in.ConsumeIntegralInRange<std::int64_t>(0, 1000);
        default: return INT64_MAX;
    }
}

void add(State& s, const std::string& raw_word, std::int64_t freq, const std::string* raw_tag) {
    const fuzz::Bytes word(raw_word);
    const std::string converted = fuzz::lossy(raw_word);
    // An empty word is not added, whatever the frequency.
    const std::uint64_t expected = raw_word.empty() ? 0
                                   : freq >= 0      ? static_cast<std::uint64_t>(freq)
                                                    : morvik_suggest_freq(s.m, word.data(), word.size());
    std::uint64_t got;
    if (raw_tag) {
        const fuzz::Bytes tag(*raw_tag);
        // A tag of length 0 still needs a pointer: NULL means no tag.
        got = morvik_add_word(s.m, word.data(), word.size(), freq, tag.size() ? tag.data() : "",
                              tag.size());
    } else {
        got = morvik_add_word(s.m, word.data(), word.size(), freq, nullptr, 0);
    }
    FUZZ_CHECK(got == expected, "add_word of " + show(raw_word) + " returned " + std::to_string(got) +
                                    ", expected " + std::to_string(expected));
    if (converted.empty()) return;
    if (!s.dict.contains(converted)) s.words.push_back(converted);
    s.dict.put(converted, got, raw_tag ? fuzz::lossy(*raw_tag) : std::string());

    // The word is now known with that frequency.
    FUZZ_CHECK(morvik_suggest_freq(s.m, word.data(), word.size()) >= got,
               "suggested frequency below the stored one for " + show(raw_word));
    if (fuzz::all_ideographs(converted)) {
        const auto all = fuzz::take(morvik_cut_all(s.m, word.data(), word.size()));
        FUZZ_CHECK(std::find(all.begin(), all.end(), converted) != all.end(),
                   "the full cut of an added word lacks it: " + show(converted));
    }
}

void check_search(const State& s, std::string_view raw, bool hmm) {
    const fuzz::Bytes bytes(raw);
    const auto precise = fuzz::take(morvik_cut(s.m, bytes.data(), bytes.size(), hmm));
    const auto expected = fuzz::expected_search_tokens(precise, s.dict);
    const auto tokens = fuzz::take(morvik_tokenize(s.m, bytes.data(), bytes.size(), 1, hmm));
    FUZZ_CHECK(tokens == expected, "search tokens of " + show(raw));
    std::vector<std::string> expected_words;
    for (const auto& t : expected) expected_words.push_back(t.word);
    FUZZ_CHECK(fuzz::take(morvik_cut_for_search(s.m, bytes.data(), bytes.size(), hmm)) == expected_words,
               "search cut of " + show(raw));
}

// A small dictionary file of known and new words, sometimes broken; the
// model takes it only when the reference reader accepts it.
void load(State& s, FuzzedDataProvider& in) {
    std::string file;
    const int lines = in.ConsumeIntegralInRange<int>(0, 4);
    for (int k = 0; k < lines; ++k) {
        if (!s.words.empty() && in.ConsumeBool()) {
            file += s.words[in.ConsumeIntegralInRange<std::size_t>(0, s.words.size() - 1)];
        } else {
            file += in.ConsumeRandomLengthString(12);
        }
        file += " " + std::to_string(in.ConsumeIntegralInRange<int>(0, 99)) + (in.ConsumeBool() ? " v\n" : "\n");
    }
    if (in.ConsumeBool()) file += in.ConsumeRandomLengthString(16);
    fuzz::DictModel next = s.dict;
    const bool loads = fuzz::read_dict(file, next);
    morvik_load_dict(s.m, load_file().write(file).c_str());
    if (!loads) return;
    s.dict = next;
    s.words.clear();
    for (const auto& [word, entry] : s.dict.entries()) s.words.push_back(word);
}

std::string model_words_text(State& s, FuzzedDataProvider& in) {
    std::string text;
    const int count = in.ConsumeIntegralInRange<int>(1, 8);
    for (int k = 0; k < count && !s.words.empty(); ++k) {
        text += s.words[in.ConsumeIntegralInRange<std::size_t>(0, s.words.size() - 1)];
        if (in.ConsumeBool()) text += in.ConsumeRandomLengthString(4);
    }
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::keep_stderr();
    fixed_file().write(fuzz::kPlainDict);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider in(data, size);
    State s;
    if (in.ConsumeBool()) {
        s.m = morvik_with_dict(fixed_file().path().c_str());
        s.dict.put_lines(fuzz::kPlainDict);
        for (const auto& [word, entry] : s.dict.entries()) s.words.push_back(word);
    } else {
        s.m = morvik_empty();
    }
    FUZZ_CHECK(s.m != nullptr, "a segmenter to start with");

    std::vector<std::string> ignored;
    for (int op = 0; op < kMaxOperations && in.remaining_bytes() > 0; ++op) {
        switch (in.ConsumeIntegralInRange<int>(0, kOperations - 1)) {
            case AddNew: {
                const std::string word = in.ConsumeRandomLengthString(24);
                const std::int64_t freq = consume_freq(in);
                const bool tagged = in.ConsumeBool();
                const std::string tag = tagged ? in.ConsumeRandomLengthString(6) : std::string();
                add(s, word, freq, tagged ? &tag : nullptr);
                break;
            }
            case AddKnown: {
                if (s.words.empty()) break;
                const std::string word = s.words[in.ConsumeIntegralInRange<std::size_t>(0, s.words.size() - 1)];
                const std::int64_t freq = consume_freq(in);
                const std::string tag = "other";  // a known word keeps its own
                add(s, word, freq, in.ConsumeBool() ? &tag : nullptr);
                break;
            }
            case CutWords: fuzz::probe(s.m, s.dict, model_words_text(s, in), ignored); break;
            case CutBytes: fuzz::probe(s.m, s.dict, in.ConsumeRandomLengthString(64), ignored); break;
            case Search: check_search(s, model_words_text(s, in), in.ConsumeBool()); break;
            case LoadDict: load(s, in); break;
        }
        ignored.clear();
    }
    morvik_free(s.m);
    return 0;
}
