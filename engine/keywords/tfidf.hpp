// TF-IDF keyword extraction: a word's count in the text times its IDF, from
// the built-in table or, for words the table lacks, the table's median.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/keywords/idf_table.hpp"
#include "engine/keywords/keyword_extract.hpp"
#include "engine/morvik.hpp"

namespace morvik::keywords {

class TFIDF final : public KeywordExtract {
public:
    // Selection entry: the score, and the word as tie key (byte order).
    struct HeapNode {
        std::uint64_t tfidf;
        std::string_view word;
        bool operator<(const HeapNode& other) const {
            return weaker_last(tfidf, word, other.tfidf, other.word);
        }
    };

    // An extractor on `morvik` with the built-in IDF table, which is
    // constant data: nothing is read or allocated for it. `morvik` must
    // outlive the extractor.
    static TFIDF new_with_morvik(const Morvik& morvik);
    // The same with the IDF table given as text, in the format of the
    // built-in one (see parse_idf_table).
    static TFIDF with_idf_table(const Morvik& morvik, std::string table_text);

    // Tags `sentence` without the HMM and ranks the distinct candidates by
    // count × scaled IDF (an unsigned 64-bit product); equal scores come in
    // byte order of the word.
    std::vector<std::string> extract_tags(std::string_view sentence, std::size_t top_k,
                                          std::vector<std::string> allowed_pos) const override;

    // Every distinct candidate of `sentence` with its score, in no
    // particular order. The words view into `sentence` or the dictionary.
    std::vector<HeapNode> candidates(std::string_view sentence, const AllowedTags& allowed) const;

    const IdfTable& idf_dict() const { return idf_dict_; }
    std::uint64_t median_idf() const { return idf_dict_.median_idf(); }

private:
    TFIDF(const Morvik& morvik, std::shared_ptr<const ParsedIdfTable> parsed, const IdfTable& table)
        : morvik_(&morvik), parsed_(std::move(parsed)), idf_dict_(table) {}

    const Morvik* morvik_;
    // The arrays idf_dict_ views when it is not the built-in table; shared,
    // so that copies of the extractor stay valid.
    std::shared_ptr<const ParsedIdfTable> parsed_;
    IdfTable idf_dict_;
};

}  // namespace morvik::keywords
