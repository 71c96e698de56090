// Every export that reads text, on arbitrary bytes, against small fixed
// dictionaries, with the properties that hold for any input.
//
// Input: two control bytes, then the caller's text.
//   byte 0: bit 0 the HMM flag; bits 1-2 the segmenter (plain dictionary
//           twice as often, the one whose frequencies wrap, an empty one);
//           bits 3-4 the non-zero tokenize mode; bit 5 release one string
//           early; bits 6-7 the allowed tags of keyword extraction
//   byte 1: top_k for keyword extraction (0xFE: the largest uint64_t) and
//           the string released early; 0xFF also runs every export on a
//           null handle
//
// A check per export, in kChecks; a new export needs one function there.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "c_lists.hpp"
#include "dict_model.hpp"
#include "fixed_dicts.hpp"
#include "morvik.h"
#include "oracles.hpp"
#include "reference_utf8.hpp"
#include "scratch_file.hpp"

namespace {

using fuzz::show;

struct Segmenter {
    Morvik* handle = nullptr;
    MorvikTFIDF* tfidf = nullptr;  // one extractor for all inputs
    fuzz::DictModel dict;
};

struct Fixture {
    Segmenter plain, extreme, empty;
};

Fixture* fixture = nullptr;

Segmenter load(const char* dict_text) {
    fuzz::ScratchFile file("text-dict");
    Segmenter s;
    s.handle = morvik_with_dict(file.write(dict_text).c_str());
    if (!s.handle) fuzz::fail("fixed dictionary loads", dict_text);
    s.tfidf = morvik_tfidf_new(s.handle);
    s.dict.put_lines(dict_text);
    return s;
}

Segmenter empty_segmenter() {
    Segmenter s;
    s.handle = morvik_empty();
    s.tfidf = morvik_tfidf_new(s.handle);
    return s;
}

// One input: the controls, the bytes, their expected conversion, and the
// precise cut that later checks compare with.
struct Case {
    const Segmenter* seg;
    // The caller's bytes: libFuzzer's own buffer, exactly as long as the
    // input, so that reading past them is caught; a copy for messages.
    const char* raw;
    std::string bytes;
    std::string text;  // the bytes as the caller-text rule converts them
    bool hmm;
    std::int32_t search_mode;
    fuzz::EarlyFree early;
    std::uint64_t top_k;
    unsigned allowed_choice;
    std::vector<std::string> precise;          // morvik_cut with `hmm`
    std::vector<std::string> precise_by_hmm[2];  // morvik_cut without and with the HMM

    const char* data() const { return bytes.empty() ? nullptr : raw; }
    std::uint64_t len() const { return bytes.size(); }
    const fuzz::DictModel& dict() const { return seg->dict; }
};

std::string joined(const std::vector<std::string>& words) {
    std::string out;
    for (const std::string& w : words) out += w;
    return out;
}

void check_cut(Case& c) {
    for (const bool hmm : {false, true}) {
        const auto words = fuzz::take(morvik_cut(c.seg->handle, c.data(), c.len(), hmm), c.early);
        FUZZ_CHECK(joined(words) == c.text,
                   "precise cut of " + show(c.bytes) + " gave " + show(words));
        if (!hmm) {
            for (const std::string& w : words) {
                FUZZ_CHECK(fuzz::is_plain_cut_word(w, c.dict()),
                           "word " + show(w) + " in the cut without HMM of " + show(c.bytes));
            }
        }
        c.precise_by_hmm[hmm] = words;
        if (hmm == c.hmm) c.precise = words;
    }
}

void check_cut_all(Case& c) {
    const auto words = fuzz::take(morvik_cut_all(c.seg->handle, c.data(), c.len()), c.early);
    const auto expected = fuzz::expected_cut_all(c.text, c.dict());
    FUZZ_CHECK(words == expected,
               "full cut of " + show(c.bytes) + " gave " + show(words) + ", expected " + show(expected));
}

std::string show(const std::vector<fuzz::Token>& tokens) {
    std::string out = "[";
    for (const auto& t : tokens) {
        out += show(t.word) + "@" + std::to_string(t.start) + "-" + std::to_string(t.end) + " ";
    }
    return out + "]";
}

void check_tokenize(Case& c) {
    // Default mode: the precise words at consecutive offsets.
    const auto plain = fuzz::take(morvik_tokenize(c.seg->handle, c.data(), c.len(), 0, c.hmm), c.early);
    FUZZ_CHECK(plain.size() == c.precise.size(), "tokenize and cut differ for " + show(c.bytes));
    std::uint64_t pos = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const fuzz::Token expected{c.precise[i], pos, pos + fuzz::char_count(c.precise[i])};
        FUZZ_CHECK(plain[i] == expected, "token " + std::to_string(i) + " of " + show(c.bytes) +
                                             ": " + show(plain));
        pos = expected.end;
    }
    FUZZ_CHECK(pos == fuzz::char_count(c.text), "tokens do not reach the end of " + show(c.bytes));

    // Search mode: every piece at its own offsets, as the sub-word rule says.
    const auto search =
        fuzz::take(morvik_tokenize(c.seg->handle, c.data(), c.len(), c.search_mode, c.hmm), c.early);
    const auto expected = fuzz::expected_search_tokens(c.precise, c.dict());
    FUZZ_CHECK(search == expected, "search tokens of " + show(c.bytes) + ": " + show(search) +
                                       ", expected " + show(expected));
    const std::vector<std::size_t> at = fuzz::char_starts(c.text);
    for (const fuzz::Token& t : search) {
        FUZZ_CHECK(t.end <= at.size() - 1 && t.start < t.end &&
                       c.text.substr(at[t.start], at[t.end] - at[t.start]) == t.word,
                   "token " + show(t.word) + " is not the text at its offsets in " + show(c.bytes));
    }
}

void check_cut_for_search(Case& c) {
    const auto words = fuzz::take(morvik_cut_for_search(c.seg->handle, c.data(), c.len(), c.hmm), c.early);
    std::vector<std::string> expected;
    for (const auto& t : fuzz::expected_search_tokens(c.precise, c.dict())) expected.push_back(t.word);
    FUZZ_CHECK(words == expected, "search cut of " + show(c.bytes) + ": " + show(words) +
                                      ", expected " + show(expected));
}

void check_tag(Case& c) {
    const auto tags = fuzz::take(morvik_tag(c.seg->handle, c.data(), c.len(), c.hmm), c.early);
    FUZZ_CHECK(tags.size() == c.precise.size(), "tag and cut differ for " + show(c.bytes));
    for (std::size_t i = 0; i < tags.size(); ++i) {
        FUZZ_CHECK(tags[i].word == c.precise[i], "tagged word " + show(tags[i].word) + " of " + show(c.bytes));
        const auto* entry = c.dict().find(tags[i].word);
        const std::string expected = entry ? entry->tag : fuzz::word_class(tags[i].word);
        FUZZ_CHECK(tags[i].tag == expected,
                   "tag " + show(tags[i].tag) + " of " + show(tags[i].word) + ", expected " + show(expected));
    }
}

void check_suggest_freq(Case& c) {
    const std::uint64_t f = morvik_suggest_freq(c.seg->handle, c.data(), c.len());
    FUZZ_CHECK(f >= 1, "suggested frequency 0 for " + show(c.bytes));
    if (const auto* entry = c.dict().find(c.text)) {
        FUZZ_CHECK(f >= entry->freq, "suggested frequency below the present one for " + show(c.bytes));
    }
}

// The allowed-tag lists keyword extraction is called with; the last one
// holds a tag that is not UTF-8, which gives an empty result.
struct AllowedTags {
    const char* const* tags;
    std::uint64_t count;
};
constexpr const char* kNouns[] = {"n", "ns", "nt"};
constexpr const char* kUnknownClasses[] = {"x", "eng", "m", "n"};
constexpr const char* kNotUtf8[] = {"n", "\xFF\xFE"};
constexpr AllowedTags kAllowed[] = {
    {nullptr, 3}, {kNouns, 3}, {kUnknownClasses, 4}, {kNotUtf8, 2},
};

bool admitted(const AllowedTags& allowed, const std::string& tag) {
    if (!allowed.tags || allowed.count == 0) return true;
    for (std::uint64_t i = 0; i < allowed.count; ++i) {
        if (tag == allowed.tags[i]) return true;
    }
    return false;
}

bool is_stop_word(const std::string& word) {
    static const std::set<std::string> kStopWords = {
        "the", "of", "is", "and", "to", "in", "that", "we", "for", "an", "are",
        "by", "be", "as", "on", "with", "can", "if", "from", "which", "you", "it",
        "this", "then", "at", "have", "all", "not", "one", "has", "or",
    };
    std::string lower = word;
    for (char& ch : lower) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return kStopWords.count(lower) > 0;
}

std::string tag_of(const Case& c, const std::string& word) {
    const auto* entry = c.dict().find(word);
    return entry ? entry->tag : fuzz::word_class(word);
}

// A keyword list: distinct words, each one of `candidates`, and as many as
// top_k allows.
void check_keywords(const Case& c, const char* what, const std::vector<std::string>& keywords,
                    const std::set<std::string>& candidates) {
    const std::set<std::string> distinct(keywords.begin(), keywords.end());
    FUZZ_CHECK(distinct.size() == keywords.size(), std::string(what) + " repeats a keyword: " + show(keywords));
    for (const std::string& k : keywords) {
        FUZZ_CHECK(candidates.count(k), std::string(what) + " keyword " + show(k) + " is no candidate of " +
                                            show(c.bytes));
    }
    FUZZ_CHECK(keywords.size() == std::min<std::uint64_t>(c.top_k, candidates.size()),
               std::string(what) + " gave " + std::to_string(keywords.size()) + " keywords for top_k " +
                   std::to_string(c.top_k) + " and " + std::to_string(candidates.size()) + " candidates");
}

// TF-IDF: words of the cut without the HMM, of two or more characters, no
// stop words, with an allowed tag.
void check_tfidf(Case& c) {
    const AllowedTags& allowed = kAllowed[c.allowed_choice];
    const auto keywords = fuzz::take(
        morvik_tfidf_extract(c.seg->tfidf, c.data(), c.len(), c.top_k, allowed.tags, allowed.count), c.early);
    std::set<std::string> candidates;
    if (c.allowed_choice != 3) {
        for (const std::string& w : c.precise_by_hmm[0]) {
            if (fuzz::char_count(w) >= 2 && !is_stop_word(w) && admitted(allowed, tag_of(c, w))) candidates.insert(w);
        }
    }
    check_keywords(c, "tfidf", keywords, candidates);
}

// TextRank: every word of the cut with the HMM that has an allowed tag.
void check_textrank(Case& c) {
    const AllowedTags& allowed = kAllowed[c.allowed_choice];
    const auto keywords = fuzz::take(
        morvik_textrank_extract(c.seg->handle, c.data(), c.len(), c.top_k, allowed.tags, allowed.count),
        c.early);
    std::set<std::string> candidates;
    if (c.allowed_choice != 3) {
        for (const std::string& w : c.precise_by_hmm[1]) {
            if (admitted(allowed, tag_of(c, w))) candidates.insert(w);
        }
    }
    check_keywords(c, "textrank", keywords, candidates);
}

// Every export on a null handle: an empty result, nothing else.
void check_null_handle(Case& c) {
    if (c.top_k != 0xFF) return;
    FUZZ_CHECK(fuzz::take(morvik_cut(nullptr, c.data(), c.len(), c.hmm)).empty(), "cut on null");
    FUZZ_CHECK(fuzz::take(morvik_cut_all(nullptr, c.data(), c.len())).empty(), "cut_all on null");
    FUZZ_CHECK(fuzz::take(morvik_cut_for_search(nullptr, c.data(), c.len(), c.hmm)).empty(),
               "cut_for_search on null");
    FUZZ_CHECK(fuzz::take(morvik_tokenize(nullptr, c.data(), c.len(), c.search_mode, c.hmm)).empty(),
               "tokenize on null");
    FUZZ_CHECK(fuzz::take(morvik_tag(nullptr, c.data(), c.len(), c.hmm)).empty(), "tag on null");
    FUZZ_CHECK(morvik_suggest_freq(nullptr, c.data(), c.len()) == 0, "suggest_freq on null");
    FUZZ_CHECK(morvik_tfidf_new(nullptr) == nullptr, "tfidf_new on null");
    FUZZ_CHECK(fuzz::take(morvik_tfidf_extract(nullptr, c.data(), c.len(), 5, nullptr, 0)).empty(),
               "tfidf_extract on null");
    FUZZ_CHECK(fuzz::take(morvik_textrank_extract(nullptr, c.data(), c.len(), 5, nullptr, 0)).empty(),
               "textrank_extract on null");
    morvik_tfidf_free(nullptr);
}

using Check = void (*)(Case&);
// check_cut comes first: the others compare with its precise cut.
constexpr Check kChecks[] = {
    check_cut, check_cut_all, check_tokenize, check_cut_for_search, check_tag, check_suggest_freq,
    check_tfidf, check_textrank, check_null_handle,
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::keep_stderr();
    fixture = new Fixture{load(fuzz::kPlainDict), load(fuzz::kExtremeDict), empty_segmenter()};
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::uint8_t c0 = size > 0 ? data[0] : 0;
    const std::uint8_t c1 = size > 1 ? data[1] : 0;
    const std::size_t skip = size < 2 ? size : 2;
    static constexpr std::int32_t kSearchModes[] = {1, -1, 2, INT32_MIN};
    const Segmenter* segmenters[] = {&fixture->plain, &fixture->plain, &fixture->extreme, &fixture->empty};

    Case c;
    c.seg = segmenters[(c0 >> 1) & 3];
    c.raw = reinterpret_cast<const char*>(data) + skip;
    c.bytes.assign(c.raw, size - skip);
    c.text = fuzz::lossy(c.bytes);
    c.hmm = c0 & 1;
    c.search_mode = kSearchModes[(c0 >> 3) & 3];
    c.early = fuzz::EarlyFree{(c0 & 0x20) != 0, c1};
    c.top_k = c1 == 0xFE ? UINT64_MAX : c1;
    c.allowed_choice = c0 >> 6;
    for (const Check check : kChecks) check(c);
    return 0;
}
