// Compiled dictionaries made hostile. The input edits a good compiled file
// (made at start-up from a fixed dictionary): a control byte picks raw mode,
// where the input after it is the file itself, or edit mode, where each
// following 6-byte group says where to write (4 bytes, taken modulo the file
// size; with a bit that cuts the file there instead) and what byte to put.
// An edited file gets the checksum of its new bytes unless a second control
// bit keeps the old one, so that loading it goes past the checksum.
// Every file must either be refused with an InvalidData error, or give a
// segmenter whose cuts are the text's own bytes, whose tags are UTF-8,
// that takes new words without another segmenter over the same file seeing
// them, and that loads onto another segmenter or refuses.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "engine/dictionary/compiled_dict.hpp"
#include "engine/dictionary/compiled_file.hpp"
#include "engine/dictionary/compiled_table.hpp"
#include "engine/dictionary/line_source.hpp"
#include "engine/morvik.hpp"
#include "engine/text/utf8.hpp"

namespace {

const std::string& good_file() {
    static const std::string bytes = [] {
        morvik::StringLineSource lines(
            "中国 10 ns\n人民 8 n\n北京 6 ns\n清华大学 3 nt\n大学 5 n\n华大 2\n我 20 r\n来到 4 v\n"
            "é 1 x\nabc 2 eng\n𠀀字 1 zz\n中华人民共和国 7 ns\n");
        auto m = morvik::Morvik::with_dict(lines);
        return std::get<morvik::Morvik>(m).compile("fuzz");
    }();
    return bytes;
}

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "fuzz_compiled_load: %s\n", what);
    std::abort();
}

void exercise(morvik::Morvik& m) {
    static const std::string_view texts[] = {"我来到北京清华大学", "中华人民共和国，中国人民abc é𠀀字", "华大学生\xEF\xBF\xBD"};
    for (const std::string_view text : texts) {
        for (const bool hmm : {false, true}) {
            std::string joined;
            for (const std::string_view w : m.cut(text, hmm)) joined += w;
            if (joined != text) fail("a cut is not the text");
            for (const morvik::Tag& t : m.tag(text, hmm)) {
                if (!morvik::utf8::validate(t.tag).ok) fail("a tag is not UTF-8");
            }
        }
        for (const std::string_view w : m.cut_all(text)) {
            if (w.data() < text.data() || w.data() + w.size() > text.data() + text.size()) fail("a word outside the text");
        }
        for (const std::string_view w : m.cut_for_search(text, true)) {
            if (w.data() < text.data() || w.data() + w.size() > text.data() + text.size()) fail("a piece outside the text");
        }
        (void)m.suggest_freq(text);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::string bytes;
    if (data[0] & 1) {
        bytes.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        bytes = good_file();
        for (std::size_t at = 1; at + 6 <= size; at += 6) {
            std::uint32_t where;
            std::memcpy(&where, data + at, 4);
            const bool cut = data[at + 4] & 1;
            where %= static_cast<std::uint32_t>(bytes.size());
            if (cut) {
                bytes.resize(where);
                if (bytes.empty()) break;
            } else {
                bytes[where] = static_cast<char>(data[at + 5]);
            }
        }
        if (!(data[0] & 2) && bytes.size() >= morvik::compiled::kHeaderSize) {
            const std::uint64_t sum = morvik::compiled::checksum(std::as_bytes(std::span(bytes.data(), bytes.size())));
            std::memcpy(bytes.data() + morvik::compiled::kChecksumAt, &sum, sizeof sum);
        }
    }
    auto file = morvik::CompiledFile::copy_of(std::as_bytes(std::span(bytes.data(), bytes.size())));
    auto checked = morvik::check_compiled(file);
    if (auto* error = std::get_if<morvik::Error>(&checked)) {
        if (!error->debug().starts_with("Io(Custom { kind: InvalidData, ")) fail("a refusal that is not InvalidData");
    } else {
        // The first open of a file, and a repeat open, which the table of
        // open files serves from the same checked entry.
        const auto& entry = std::get<std::shared_ptr<const morvik::CheckedFile>>(checked);
        morvik::Morvik m = morvik::Morvik::from_checked(entry);
        const bool had = m.lookup("新词").has_value();
        exercise(m);
        m.add_word("新词", 3, std::string_view("n"));
        if (!m.lookup("新词")) fail("an added word is not found");
        exercise(m);
        morvik::Morvik again = morvik::Morvik::from_checked(entry);
        if (again.lookup("新词").has_value() != had) fail("a word added over a file reached another segmenter");
        exercise(again);
    }
    morvik::StringLineSource base("中国 1\n大学 2 n\n");
    auto onto = morvik::Morvik::with_dict(base);
    morvik::Morvik& target = std::get<morvik::Morvik>(onto);
    if (!target.load_compiled(file->bytes())) exercise(target);
    return 0;
}
