// The IDF map of the TF-IDF extractor: words with their IDF scaled to an
// integer ranking key.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace morvik::keywords {

// Hash map from a word to its scaled IDF. The words are views: the text
// they point into must outlive the map (TFIDF keeps it).
//
// Built for filling 300,000 entries quickly: the entries lie in one array
// in order of insertion, written front to back; the hash index beside them
// is an array of one-byte tags (half a megabyte for the built-in table),
// probed linearly, and an array of entry numbers read only where a tag
// matches. So an insertion touches little memory at random, and sizing
// everything once for the number of lines avoids any allocation per entry.
class IdfDict {
public:
    IdfDict() = default;
    // Room for `expected` words without growing.
    explicit IdfDict(std::size_t expected);

    // Enters `word` with `scaled`, replacing the value of a word already in.
    void insert_or_assign(std::string_view word, std::uint64_t scaled);
    // The scaled IDF of `word`, or null when the map lacks it.
    const std::uint64_t* find(std::string_view word) const;
    std::size_t size() const { return entries_.size(); }

    // For filling in bulk: the hash of a word, a hint that brings the slot
    // of that hash into the cache ahead of the insertion, and the insertion
    // with the hash already computed.
    static std::size_t hash(std::string_view word);
    void prefetch(std::size_t hash) const;
    void insert_or_assign(std::string_view word, std::size_t hash, std::uint64_t scaled);

private:
    struct Entry {
        std::string_view word;
        std::uint64_t value;
    };

    void rebuild_index(std::size_t slots);
    // The slot of `word`, or the empty slot where it would go.
    std::size_t locate(std::string_view word, std::size_t hash) const;

    std::vector<Entry> entries_;
    std::vector<std::uint8_t> tags_;       // 0: an empty slot
    std::vector<std::uint32_t> numbers_;  // index into entries_, where the tag is set
};

}  // namespace morvik::keywords
