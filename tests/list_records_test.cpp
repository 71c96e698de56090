// Lists of every length around the point where their element arrays move
// from the list allocator's size classes to malloc blocks, for words,
// tokens and tags: each element intact, strings freed early on the way, and
// lists built on one thread released on another. Blocks that every list
// export releases are handed out again only for their own size.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "morvik.h"
#include "sanitizer_build.hpp"

namespace {

// n characters, each a word of its own for a segmenter without words.
std::string chars(std::size_t n) {
    static const char* const pool[] = {"甲", "a", "乙", "1", "丙", "，", "丁"};
    std::string text;
    for (std::size_t i = 0; i < n; ++i) text += pool[i % 7];
    return text;
}

std::string str(const CMorvikStr& s) { return std::string(s.data, static_cast<std::size_t>(s.len)); }

TEST(ListRecords, EveryLengthAroundTheArrayThresholdKeepsItsElements) {
    Morvik* m = morvik_empty();
    ASSERT_NE(m, nullptr);
    for (int round = 0; round < 2; ++round) {
        std::vector<CMorvikWords*> words;
        std::vector<CMorvikTokens*> tokens;
        std::vector<CMorvikTags*> tags;
        for (std::size_t n = 0; n <= 70; ++n) {
            const std::string text = chars(n);
            words.push_back(morvik_cut(m, text.data(), text.size(), false));
            tokens.push_back(morvik_tokenize(m, text.data(), text.size(), 0, false));
            tags.push_back(morvik_tag(m, text.data(), text.size(), false));
        }
        // Checked only once all are built: a block handed out twice would
        // show as another list's bytes.
        std::thread releaser([&] {
            for (std::size_t n = 0; n <= 70; ++n) {
                const std::string text = chars(n);
                std::string joined;
                ASSERT_EQ(words[n]->len, n);
                for (std::size_t i = 0; i < n; ++i) {
                    joined += str(words[n]->words[i]);
                    if (i % 3 == 1) morvik_str_free(&words[n]->words[i]);
                }
                EXPECT_EQ(joined, text);
                ASSERT_EQ(tokens[n]->len, n);
                for (std::size_t i = 0; i < n; ++i) {
                    EXPECT_EQ(tokens[n]->tokens[i].start, i);
                    EXPECT_EQ(str(tokens[n]->tokens[i].word), str(tags[n]->tags[i].word));
                }
                ASSERT_EQ(tags[n]->len, n);
                morvik_words_free(words[n]);
                morvik_tokens_free(tokens[n]);
                morvik_tags_free(tags[n]);
            }
        });
        releaser.join();
    }
    morvik_free(m);
}

// Words of every byte length from 1 to 80, each followed by a comma: the
// full cut keeps a run of letters and digits whole. Every word's bytes are
// its own, exactly, whatever path copies a word of its length, and none
// reaches into its neighbour's block.
TEST(ListRecords, WordsOfEveryLengthAreCopiedExactly) {
    Morvik* m = morvik_empty();
    ASSERT_NE(m, nullptr);
    const std::string alnum = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::vector<std::string> expected;
    std::string text;
    for (std::size_t n = 1; n <= 80; ++n) {
        std::string word;
        for (std::size_t i = 0; i < n; ++i) word += alnum[(n + 7 * i) % alnum.size()];
        text += word + ",";
        expected.push_back(word);
        expected.push_back(",");
    }
    CMorvikWords* words = morvik_cut_all(m, text.data(), text.size());
    ASSERT_EQ(words->len, expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(str(words->words[i]), expected[i]) << i;
    morvik_words_free(words);
    morvik_free(m);
}

// A list made by one export, and how to read and release it.
struct LiveList {
    std::function<std::vector<std::string>()> read;
    std::function<void()> release;
    std::vector<std::string> made;  // what read() gave right after it was made
};

std::vector<std::string> strings_of(const CMorvikWords* list) {
    std::vector<std::string> out;
    for (std::uint64_t i = 0; i < list->len; ++i) out.push_back(str(list->words[i]));
    return out;
}

LiveList words_list(CMorvikWords* list) {
    return {[list] { return strings_of(list); }, [list] { morvik_words_free(list); }, {}};
}

LiveList tokens_list(CMorvikTokens* list) {
    return {[list] {
                std::vector<std::string> out;
                for (std::uint64_t i = 0; i < list->len; ++i) {
                    const CMorvikToken& t = list->tokens[i];
                    out.push_back(str(t.word) + "@" + std::to_string(t.start) + "-" + std::to_string(t.end));
                }
                return out;
            },
            [list] { morvik_tokens_free(list); },
            {}};
}

LiveList tags_list(CMorvikTags* list) {
    return {[list] {
                std::vector<std::string> out;
                for (std::uint64_t i = 0; i < list->len; ++i) {
                    out.push_back(str(list->tags[i].word) + "/" + str(list->tags[i].tag));
                }
                return out;
            },
            [list] { morvik_tags_free(list); },
            {}};
}

// n distinct words of letters and digits, 1 to 90 bytes long, between
// commas: word blocks of every size class and past the largest, and
// element arrays of every class as n grows.
std::string latin_words(std::size_t n, std::size_t seed) {
    const std::string alnum = "abcdefghijklmnopqrstuvwxyz0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string text;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t length = 1 + (7 * i + seed) % 90;
        for (std::size_t k = 0; k < length; ++k) text += alnum[(i + 3 * k + seed) % alnum.size()];
        text += ",";
    }
    return text;
}

// Every list export, each list kept alive while others are made and
// released, alternately on this thread and another, then read again. A
// block put back on the free list of another size class is handed out
// for a size it does not have and runs into its live neighbour.
TEST(ListRecords, ReleasedBlocksOfEveryListExportAreReusedOnlyForTheirOwnSize) {
    Morvik* m = morvik_empty();
    ASSERT_NE(m, nullptr);
    MorvikTFIDF* tfidf = morvik_tfidf_new(m);
    ASSERT_NE(tfidf, nullptr);
    using Export = std::function<LiveList(const std::string&, std::size_t n)>;
    const std::vector<std::pair<const char*, Export>> exports = {
        {"cut", [&](const std::string& t, std::size_t) { return words_list(morvik_cut(m, t.data(), t.size(), false)); }},
        {"cut hmm", [&](const std::string& t, std::size_t) { return words_list(morvik_cut(m, t.data(), t.size(), true)); }},
        {"cut_all", [&](const std::string& t, std::size_t) { return words_list(morvik_cut_all(m, t.data(), t.size())); }},
        {"cut_for_search",
         [&](const std::string& t, std::size_t) { return words_list(morvik_cut_for_search(m, t.data(), t.size(), false)); }},
        {"tokenize",
         [&](const std::string& t, std::size_t) { return tokens_list(morvik_tokenize(m, t.data(), t.size(), 0, false)); }},
        {"tokenize search",
         [&](const std::string& t, std::size_t) { return tokens_list(morvik_tokenize(m, t.data(), t.size(), 1, true)); }},
        {"tag", [&](const std::string& t, std::size_t) { return tags_list(morvik_tag(m, t.data(), t.size(), false)); }},
        {"tfidf_extract",
         [&](const std::string& t, std::size_t n) {
             return words_list(morvik_tfidf_extract(tfidf, t.data(), t.size(), n, nullptr, 0));
         }},
        {"textrank_extract",
         [&](const std::string& t, std::size_t n) {
             return words_list(morvik_textrank_extract(m, t.data(), t.size(), n, nullptr, 0));
         }},
    };
    constexpr std::size_t kLongest = 72;
    for (const auto& [name, make] : exports) {
        SCOPED_TRACE(name);
        std::vector<LiveList> live;
        const auto make_all = [&](std::size_t seed) {
            for (std::size_t n = 0; n <= kLongest; ++n) {
                LiveList list = make(latin_words(n, seed), n);
                list.made = list.read();
                live.push_back(std::move(list));
            }
        };
        const auto release_every_other = [&] {
            std::vector<LiveList> kept;
            for (std::size_t i = 0; i < live.size(); ++i) {
                if (i % 2) live[i].release();
                else kept.push_back(std::move(live[i]));
            }
            live = std::move(kept);
        };
        make_all(0);
        // A list of each word at least (a one-character word is no keyword).
        ASSERT_GE(live[kLongest].made.size(), kLongest - 1);
        release_every_other();
        make_all(1);
        std::thread([&] {
            release_every_other();
            make_all(2);
            release_every_other();
        }).join();
        make_all(3);
        for (const LiveList& list : live) ASSERT_EQ(list.read(), list.made);
        for (LiveList& list : live) list.release();
    }
    morvik_tfidf_free(tfidf);
    morvik_free(m);
}

// Resident pages of this process, or 0 where /proc does not tell.
std::size_t resident_pages() {
    std::ifstream statm("/proc/self/statm");
    std::size_t size = 0, resident = 0;
    if (!(statm >> size >> resident)) return 0;
    return resident;
}

// Lists whose strings are of every inline size, past the largest class and
// thousands of bytes long, released whole or with some of their strings
// freed first, many times over: a string that the release of a list skips,
// or frees again after it was freed alone, shows as growth of the process
// (or a crash), since every round asks for the same blocks again.
TEST(ListRecords, ListsFreedWholeOrInPartsGiveBackEveryBlock) {
    if (MORVIK_UNDER_SANITIZER) GTEST_SKIP() << "the sanitizer's quarantine grows the process by design";
#ifdef MORVIK_UNDER_EMULATOR
    // A user-mode emulator reports its own resident memory, which grows
    // as it goes whatever the program does.
    GTEST_SKIP() << "the emulator's resident memory is not the program's";
#endif
    if (resident_pages() == 0) GTEST_SKIP() << "no /proc/self/statm";
    Morvik* m = morvik_empty();
    ASSERT_NE(m, nullptr);
    // latin_words gives words of 1 to 90 bytes; the last two are one word each.
    const std::string text = latin_words(90, 5) + std::string(3000, 'q') + "," + std::string(700, '7');
    const auto round = [&](std::size_t r) {
        CMorvikWords* words = morvik_cut(m, text.data(), text.size(), r % 2 == 0);
        CMorvikTokens* tokens = morvik_tokenize(m, text.data(), text.size(), 0, false);
        CMorvikTags* tags = morvik_tag(m, text.data(), text.size(), false);
        ASSERT_EQ(words->len, 2 * 90 + 3);
        ASSERT_EQ(words->words[words->len - 1].len, 700u);
        for (std::uint64_t i = r % 3; i < words->len; i += 3) morvik_str_free(&words->words[i]);
        for (std::uint64_t i = r % 4; i < tags->len; i += 4) {
            morvik_str_free(&tags->tags[i].word);
            morvik_str_free(&tags->tags[i].tag);
        }
        morvik_str_free(&tokens->tokens[r % tokens->len].word);
        morvik_words_free(words);
        morvik_tokens_free(tokens);
        morvik_tags_free(tags);
    };
    for (std::size_t r = 0; r < 200; ++r) round(r);
    const std::size_t before = resident_pages();
    constexpr std::size_t kRounds = 6000;
    for (std::size_t r = 0; r < kRounds; ++r) round(r);
    // A round makes about 560 strings of 13 KB in all: one skipped small
    // string per round grows the process by at least 16 bytes a round.
    const std::size_t grown = (resident_pages() - std::min(before, resident_pages())) * 4096;
    EXPECT_LT(grown, kRounds * 16 / 2) << "grew by " << grown << " bytes";
    morvik_free(m);
}

}  // namespace
