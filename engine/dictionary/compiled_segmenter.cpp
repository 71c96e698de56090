// A segmenter and compiled dictionaries: writing its compiled form, using
// one in place, and loading one onto a live segmenter.
#include <optional>
#include <string>

#include "engine/dictionary/compiled_dict.hpp"
#include "engine/dictionary/compiled_table.hpp"
#include "engine/dictionary/dict_format.hpp"
#include "engine/morvik.hpp"
#include "engine/text/utf8.hpp"

namespace morvik {

namespace {

Error invalid(const std::string& what) { return Error::io(IoError::invalid_data("compiled dictionary: " + what)); }

// Whether every value in the trie names a record. The segmenter over a
// mapped file does not need this (it takes other values for absent words),
// but the entries loaded from a file must be the words its trie holds.
std::optional<std::string> check_trie_values(const DoubleArrayTrie& trie, std::size_t records) {
    const DoubleArrayTrie::Walker walker(trie);
    for (std::uint32_t s = 0; s < trie.cell_count(); ++s) {
        if (!walker.has_value(s)) continue;
        const std::int32_t v = walker.value(s);
        if (v < 0 || static_cast<std::uint64_t>(v) >= records) {
            return "the trie names record " + std::to_string(v) + " of " + std::to_string(records);
        }
    }
    return std::nullopt;
}

// The contents and the trie of a compiled file, checked.
std::optional<Error> check(std::span<const std::byte> file, std::optional<compiled::Contents>& c,
                           std::optional<DoubleArrayTrie>& trie) {
    std::string error;
    c = compiled::read(file, error);
    if (!c) return invalid(error);
    trie = DoubleArrayTrie::view_image(c->trie_image, error);
    if (!trie) return invalid("the trie section: " + error);
    return std::nullopt;
}

}  // namespace

std::string Morvik::compile(std::string_view made_from) const {
    // The file written holds one trie of every word, added ones included.
    DoubleArrayTrie built;
    const DoubleArrayTrie& trie = index_.whole(records_, built);
    // Records added over a mapped file, or new frequencies of its records,
    // lie apart from the file's arrays; the file written holds them as one.
    const std::optional<RecordStore> flat =
        records_.is_flat() ? std::nullopt : std::optional<RecordStore>(records_.flattened());
    return compiled::write(
        compiled::Parts{flat ? *flat : records_, index_.log_freqs(), trie, total_, longest_word_len_, made_from});
}

std::variant<Morvik, Error> Morvik::from_compiled(std::shared_ptr<const CompiledFile> file) {
    auto checked = check_compiled(std::move(file));
    if (auto* error = std::get_if<Error>(&checked)) return std::move(*error);
    return from_checked(std::get<std::shared_ptr<const CheckedFile>>(std::move(checked)));
}

Morvik Morvik::from_checked(std::shared_ptr<const CheckedFile> checked) {
    const compiled::Contents& c = checked->contents;
    // The index holds the file through the checked entry, which a table of
    // open files may share with other segmenters.
    std::shared_ptr<const CompiledFile> file(checked, checked->file.get());
    Morvik m(WordIndex::over_file(std::move(file), checked->trie, c.log_freqs, c.entries.size()));
    m.records_.view(c.text, c.entries, c.freqs);
    m.set_total(c.total);
    m.longest_word_len_ = c.longest_word_len;
    return m;
}

std::optional<Error> Morvik::load_compiled(std::span<const std::byte> file) {
    // The trie is not used here, but a damaged file is refused whole; every
    // byte is read anyway, so the checksum too.
    std::optional<compiled::Contents> c;
    std::optional<DoubleArrayTrie> trie;
    if (auto error = check(file, c, trie)) return error;
    if (auto bad = check_trie_values(*trie, c->entries.size())) return invalid(*bad);
    // Last, so that a file damaged in its structure says where.
    if (std::string error; !compiled::has_its_checksum(file, error)) return invalid(error);
    // The entries become the lines of the text they came from. Each must
    // read back as itself, so that loading them is loading that text: a
    // word or tag with white space or bytes that are not UTF-8 could not
    // have come from one.
    std::string text;
    text.reserve(c->text.size() + c->entries.size() * 24);
    std::string parse_error;
    const std::uint64_t text_size = c->text.size();
    for (std::size_t i = 0; i < c->entries.size(); ++i) {
        // Checked above, but a mapped file may have changed since.
        const RecordStore::Entry e = RecordStore::read_once(c->entries[i]);
        if (e.offset > text_size || e.word_len > text_size - e.offset ||
            e.tag_len > text_size - e.offset - e.word_len) {
            return invalid("record " + std::to_string(i) + " lies outside the text section");
        }
        const std::string_view word(c->text.data() + e.offset, e.word_len);
        const std::string_view tag(c->text.data() + e.offset + e.word_len, e.tag_len);
        const std::size_t line_start = text.size();
        text.append(word).append(" ").append(std::to_string(c->freqs[i]));
        if (!tag.empty()) text.append(" ").append(tag);
        text += '\n';
        const std::string_view line(text.data() + line_start, text.size() - line_start);
        if (line.size() > kMaxDictLineBytes) {
            return invalid("record " + std::to_string(i) + " is longer than a dictionary line may be");
        }
        DictEntry entry;
        if (!utf8::validate(line).ok || parse_dict_line(line, entry, parse_error) != LineParse::Entry ||
            entry.word != word || entry.tag != tag) {
            return invalid("record " + std::to_string(i) + " is no dictionary entry (white space or bytes that are "
                           "not UTF-8 in its word or tag)");
        }
    }
    StringLineSource lines(text);
    return load_dict(lines);
}

}  // namespace morvik
