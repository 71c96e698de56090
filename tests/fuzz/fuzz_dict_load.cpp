// Dictionary loading from arbitrary bytes, followed by cuts.
//
// Input: a control byte, then the bytes of a dictionary file; when the
// control byte is odd, the bytes are first made UTF-8 by the caller-text
// rule, so that most inputs get past the encoding check to the fields and
// frequencies. The file is loaded three ways: by
// morvik_with_dict, by morvik_load_dict into an empty segmenter and by
// morvik_load_dict into one built from a fixed dictionary. Checks:
//  - it loads exactly when the reference reader accepts it;
//  - loading into an empty segmenter gives what morvik_with_dict gives;
//  - a failed morvik_load_dict leaves either segmenter as it was;
//  - cuts with what loaded keep the text, the full cut finds exactly the
//    dictionary's words and tags come from the dictionary.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "c_lists.hpp"
#include "dict_model.hpp"
#include "fixed_dicts.hpp"
#include "morvik.h"
#include "probe.hpp"
#include "reference_dict.hpp"
#include "scratch_file.hpp"

namespace {

// Removed again when the process exits.
fuzz::ScratchFile& input_file() {
    static fuzz::ScratchFile file("dict-input");
    return file;
}
fuzz::ScratchFile& fixed_file() {
    static fuzz::ScratchFile file("dict-fixed");
    return file;
}

constexpr std::string_view kSampleTexts[] = {
    "中国人民共和国的北京大学, 数据库分析", "C++ 和 U盘 the ab a1 3.14 %\r\n𠀀𠀁𠀀",
};

// The texts each segmenter is probed with: fixed samples, the words of the
// file, all of them in a row, and the start of the file itself.
std::vector<std::string> probe_texts(const fuzz::DictModel& file_words, const std::string& file) {
    std::vector<std::string> texts(std::begin(kSampleTexts), std::end(kSampleTexts));
    std::string all;
    std::size_t taken = 0;
    for (const auto& [word, entry] : file_words.entries()) {
        if (taken++ == 8) break;
        texts.push_back(word.substr(0, 256));
        all += texts.back();
    }
    texts.push_back(all);
    texts.push_back(file.substr(0, 256));
    return texts;
}

std::vector<std::string> fingerprint(const Morvik* m, const fuzz::DictModel& dict,
                                     const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& t : texts) fuzz::probe(m, dict, t, out);
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::keep_stderr();
    fixed_file().write(fuzz::kPlainDict);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view rest(reinterpret_cast<const char*>(data) + (size > 0), size - (size > 0));
    const std::string file = size > 0 && (data[0] & 1) ? fuzz::lossy(rest) : std::string(rest);
    const std::string& path = input_file().write(file);

    fuzz::DictModel file_words;
    const bool loads = fuzz::read_dict(file, file_words);
    fuzz::DictModel fixed_words;
    fixed_words.put_lines(fuzz::kPlainDict);
    fuzz::DictModel fixed_then_file = fixed_words;
    if (loads) fuzz::read_dict(file, fixed_then_file);
    const std::vector<std::string> texts = probe_texts(file_words, file);

    Morvik* loaded = morvik_with_dict(path.c_str());
    FUZZ_CHECK((loaded != nullptr) == loads,
               std::string(loads ? "a valid dictionary was refused: " : "a bad dictionary loaded: ") +
                   fuzz::show(std::string_view(file).substr(0, 512)));

    // Into an empty segmenter: the same segmenter, or still an empty one.
    Morvik* empty = morvik_empty();
    morvik_load_dict(empty, path.c_str());
    const auto from_empty = fingerprint(empty, loads ? file_words : fuzz::DictModel{}, texts);
    if (loaded) {
        FUZZ_CHECK(fingerprint(loaded, file_words, texts) == from_empty,
                   "load into an empty segmenter differs from morvik_with_dict");
    } else {
        Morvik* fresh = morvik_empty();
        FUZZ_CHECK(fingerprint(fresh, {}, texts) == from_empty, "a failed load changed an empty segmenter");
        morvik_free(fresh);
    }

    // Into a segmenter with words: the file on top, or nothing changed.
    Morvik* with_words = morvik_with_dict(fixed_file().path().c_str());
    FUZZ_CHECK(with_words != nullptr, "the fixed dictionary loads");
    std::vector<std::string> before;
    if (!loads) before = fingerprint(with_words, fixed_words, texts);
    morvik_load_dict(with_words, path.c_str());
    const auto after = fingerprint(with_words, fixed_then_file, texts);
    FUZZ_CHECK(loads || after == before, "a failed load changed the segmenter");

    morvik_free(loaded);
    morvik_free(empty);
    morvik_free(with_words);
    return 0;
}
