// The word index on its own: a trie built from records, and one viewed over
// an image with words added beside it, against the words found by brute
// force, each position's words in increasing order of their ends; the
// lookup by characters' entries against the lookup by bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/cut/block_matches.hpp"
#include "engine/dictionary/record_store.hpp"
#include "engine/text/utf8.hpp"
#include "engine/dictionary/word_index.hpp"

using morvik::BlockMatches;
using morvik::DoubleArrayTrie;
using morvik::RecordStore;
using morvik::WordIndex;

namespace {

// One found word: its record, exclusive end in bytes and length in
// characters.
struct Found {
    std::int32_t record;
    std::size_t end;
    std::size_t chars;
    bool operator==(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* out) { *out << "{" << f.record << ", " << f.end << ", " << f.chars << "}"; }

// Each character's entry in the id map and the offset just past it.
void decode(const BlockMatches& matches, std::string_view block, std::vector<DoubleArrayTrie::CharSlot>& slots,
            std::vector<std::size_t>& ends) {
    for (std::size_t at = 0; at < block.size();) {
        std::size_t len;
        slots.push_back(matches.slot_at(at, len));
        at += len;
        ends.push_back(at);
    }
}

// What the producer hands over for every character of `block`, the counts
// it leaves open filled in.
std::vector<std::vector<Found>> produced(const WordIndex& index, std::string_view block) {
    std::vector<DoubleArrayTrie::CharSlot> slots;
    std::vector<std::size_t> ends;
    std::vector<std::pair<std::size_t, std::int32_t>> extra;
    const BlockMatches matches = index.matches(block, extra);
    decode(matches, block, slots, ends);
    std::vector<std::vector<Found>> found(slots.size());
    BlockMatches::Group group;
    for (std::size_t k = 0; k < slots.size(); ++k) {
        const std::size_t g = k % BlockMatches::kGroupSize;
        if (g == 0) {
            matches.walk_group(slots.data() + k, ends.data() + k, slots.size() - k,
                               std::min(BlockMatches::kGroupSize, slots.size() - k), group);
        }
        const std::size_t at = k == 0 ? 0 : ends[k - 1];
        matches.words_at(group, g, ends.data() + k, at,
                         [&](std::int32_t record, std::size_t end, std::size_t chars) {
                             const std::size_t counted = morvik::utf8::count_chars(block.substr(at, end - at));
                             if (chars != BlockMatches::kUncounted) {
                                 EXPECT_EQ(chars, counted) << "at " << at;
                             }
                             found[k].push_back(Found{record, end, counted});
                         });
    }
    return found;
}

// The same by trying every piece of the block against `words`.
std::vector<std::vector<Found>> brute_force(const std::map<std::string, std::int32_t>& words, std::string_view block) {
    std::vector<std::vector<Found>> found;
    for (std::size_t at = 0; at < block.size(); at += morvik::utf8::char_len(static_cast<unsigned char>(block[at]))) {
        found.emplace_back();
        for (std::size_t end = at + 1; end <= block.size(); ++end) {
            const auto w = words.find(std::string(block.substr(at, end - at)));
            if (w != words.end()) found.back().push_back(Found{w->second, end, morvik::utf8::count_chars(w->first)});
        }
    }
    return found;
}

// Every piece of `block` looked up by its characters' entries, as the
// precise cut looks up its runs, against the lookup by its bytes.
void expect_lookups_by_entries_agree(const WordIndex& index, std::string_view block) {
    std::vector<DoubleArrayTrie::CharSlot> slots;
    std::vector<std::size_t> ends;
    std::vector<std::pair<std::size_t, std::int32_t>> extra;
    decode(index.matches(block, extra), block, slots, ends);
    for (std::size_t i = 0; i < slots.size(); ++i) {
        const std::size_t start = i == 0 ? 0 : ends[i - 1];
        for (std::size_t j = i + 1; j <= slots.size(); ++j) {
            const std::string_view piece = block.substr(start, ends[j - 1] - start);
            EXPECT_EQ(index.lookup(piece, slots.data() + i, j - i), index.lookup(piece)) << piece;
        }
    }
}

// Words short and long (past the group walk's rounds), sharing prefixes.
const std::vector<std::string> kWords = {"中", "中国", "中国人", "国人", "人民", "中华人民共和国", "中华人民共和国万岁",
                                         "万岁", "a", "ab", "abcdefghijk"};
// Texts that hold them, and longer than a group of walks.
const std::vector<std::string> kTexts = {"中国人民", "中华人民共和国万岁万岁中国人", "abcdefghijkab中国",
                                         "中中中中中中中中中中中中中中中中中中中国人国人", "x"};

}  // namespace

TEST(WordIndex, BuiltFromRecordsFindsEveryWordInEndOrder) {
    RecordStore records;
    std::map<std::string, std::int32_t> words;
    for (const std::string& w : kWords) {
        words[w] = static_cast<std::int32_t>(records.size());
        records.append(w, 1, "");
    }
    WordIndex index;
    index.add(records, 0, false);
    for (const auto& [word, record] : words) EXPECT_EQ(index.lookup(word), static_cast<std::size_t>(record));
    EXPECT_FALSE(index.lookup("中华"));
    for (const std::string& text : kTexts) EXPECT_EQ(produced(index, text), brute_force(words, text)) << text;
    for (const std::string& text : kTexts) expect_lookups_by_entries_agree(index, text);
}

// Over an image the trie cannot change: values past the file's records name
// nothing, and the words stored later come from the overlay, merged in by
// their ends with the viewed trie's.
TEST(WordIndex, OverAnImageDropsStrayValuesAndMergesAddedWords) {
    constexpr std::size_t kFileRecords = 6;
    std::vector<DoubleArrayTrie::KeyValue> keys;
    RecordStore records;
    std::map<std::string, std::int32_t> viewed;
    for (std::size_t i = 0; i < kWords.size(); i += 2) viewed[kWords[i]] = static_cast<std::int32_t>(viewed.size());
    // One word whose value is past the file's records, one negative.
    viewed["国"] = kFileRecords + 3;
    viewed["民"] = -7;
    for (const auto& [word, value] : viewed) keys.emplace_back(word, value);
    DoubleArrayTrie built;
    built.build(keys);
    std::string image;
    built.append_image(image);
    std::string error;
    std::optional<DoubleArrayTrie> trie = DoubleArrayTrie::view_image(std::as_bytes(std::span(image)), error);
    ASSERT_TRUE(trie) << error;

    std::map<std::string, std::int32_t> expected;
    for (const auto& [word, value] : viewed) {
        if (value >= 0 && static_cast<std::size_t>(value) < kFileRecords) expected[word] = value;
    }
    // The file's own records; their words do not matter here.
    for (std::size_t i = 0; i < kFileRecords; ++i) records.append(std::to_string(i), 1, "");
    const std::vector<double> log_freqs(kFileRecords, 0.0);
    WordIndex index = WordIndex::over_file(nullptr, std::move(*trie), log_freqs, kFileRecords);
    EXPECT_EQ(index.log_freqs().data(), log_freqs.data()) << "the logarithms are viewed";
    EXPECT_FALSE(index.lookup("国"));
    EXPECT_FALSE(index.lookup("民"));

    // The words the image lacks, one stored alone and the others added
    // together, as a dictionary text loaded over the file adds them.
    index.store(kWords[1], static_cast<std::int32_t>(records.size()));
    expected[kWords[1]] = static_cast<std::int32_t>(records.size());
    records.append(kWords[1], 1, "");
    const std::size_t first_new = records.size();
    for (std::size_t i = 3; i < kWords.size(); i += 2) {
        expected[kWords[i]] = static_cast<std::int32_t>(records.size());
        records.append(kWords[i], 1, "");
    }
    index.add(records, first_new, false);
    for (const auto& [word, record] : expected) EXPECT_EQ(index.lookup(word), static_cast<std::size_t>(record)) << word;
    for (const std::string& text : kTexts) EXPECT_EQ(produced(index, text), brute_force(expected, text)) << text;
    for (const std::string& text : kTexts) expect_lookups_by_entries_agree(index, text);

    // Its first change copies the logarithms out of the file.
    index.own_log_freqs().push_back(1.0);
    EXPECT_NE(index.log_freqs().data(), log_freqs.data());
    EXPECT_EQ(index.log_freqs().size(), kFileRecords + 1);
}

// The trie is built with the records' frequencies as the words' weights:
// the first character of the most frequent word takes the first node, by
// either way of building the whole trie, though another one starts more
// words.
TEST(WordIndex, TheMostFrequentWordComesFirstInTheTrie) {
    const std::vector<std::pair<std::string, std::uint64_t>> entries = {
        {"一", 3}, {"中国", 5}, {"中华", 4}, {"国家", 1000}, {"中心", 2}, {"家", 7}};
    RecordStore records;
    for (const auto& [word, freq] : entries) records.append(word, freq, "");
    std::vector<std::pair<std::string_view, std::int32_t>> sorted;
    for (std::size_t i = 0; i < entries.size(); ++i) sorted.emplace_back(records.word(i), static_cast<std::int32_t>(i));
    std::sort(sorted.begin(), sorted.end());
    WordIndex added, all_sorted;
    added.add(records, 0, false);
    all_sorted.add_all_sorted(records, sorted);
    for (const WordIndex* index : {&added, &all_sorted}) {
        const DoubleArrayTrie::Walker walker(index->trie());
        EXPECT_EQ(walker.root(U'国'), 1u);
        EXPECT_EQ(index->lookup("国家"), 3u);
    }
}
