// The double-array trie: lookups, prefix matches, random insertion against
// a map, the stored image, hostile images and crafted keys.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <random>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/trie/double_array_trie.hpp"
#include "utf8_encoding.hpp"
#include "words_in_turns.hpp"

using morvik::DoubleArrayTrie;

namespace {

std::vector<std::pair<std::int32_t, std::size_t>> matches(const DoubleArrayTrie& t, std::string_view s) {
    std::vector<std::pair<std::int32_t, std::size_t>> out;
    t.prefix_matches(s, [&](std::int32_t v, std::size_t len) { out.emplace_back(v, len); });
    return out;
}

}  // namespace

TEST(DoubleArrayTrie, ExactLookupOnlyMatchesWholeKeys) {
    DoubleArrayTrie t;
    t.store("中国", 0);
    t.store("中国人", 1);
    EXPECT_EQ(t.lookup("中国"), 0);
    EXPECT_EQ(t.lookup("中国人"), 1);
    EXPECT_FALSE(t.lookup("中"));           // a prefix of stored keys
    EXPECT_FALSE(t.lookup("中国人民"));
    EXPECT_FALSE(t.lookup(""));
    t.store("中国", 7);                      // replaces the value
    EXPECT_EQ(t.lookup("中国"), 7);
    t.store("", 3);                          // outside the domain: ignored
    EXPECT_FALSE(t.lookup(""));
}

TEST(DoubleArrayTrie, PrefixMatchesShortestFirstAndStopsEarly) {
    DoubleArrayTrie t;
    t.store("a", 0);
    t.store("abc", 1);
    t.store("abcde", 2);
    t.store("b", 3);
    EXPECT_EQ(matches(t, "abcdx"), (std::vector<std::pair<std::int32_t, std::size_t>>{{0, 1}, {1, 3}}));
    EXPECT_EQ(matches(t, "abcdef"),
              (std::vector<std::pair<std::int32_t, std::size_t>>{{0, 1}, {1, 3}, {2, 5}}));
    EXPECT_TRUE(matches(t, "xabc").empty());
    EXPECT_TRUE(matches(t, "").empty());
}

TEST(DoubleArrayTrie, KeysWithEveryByteValue) {
    DoubleArrayTrie t;
    const std::string zero("a\0b", 3);
    t.store(zero, 1);
    t.store(std::string(1, '\xff'), 2);
    t.store(std::string(1, '\0'), 3);
    EXPECT_EQ(t.lookup(zero), 1);
    EXPECT_FALSE(t.lookup("a"));
    EXPECT_EQ(t.lookup(std::string(1, '\xff')), 2);
    EXPECT_EQ(t.lookup(std::string(1, '\0')), 3);
}

// Random keys over a small alphabet of characters of every UTF-8 length
// force many collisions and relocations; the trie must agree with an
// ordered map throughout.
TEST(DoubleArrayTrie, AgreesWithMapUnderRandomInsertion) {
    std::mt19937 rng(12345);
    const std::vector<std::string> alphabet = {"a", "b", std::string(1, '\0'), "\x7f",
                                               "\xc2\x80", "\xdf\xbf", "\xe4\xb8\xad",
                                               "\xef\xbf\xbf", "\xf0\xa0\x80\x80"};
    DoubleArrayTrie t;
    std::map<std::string, std::int32_t> model;
    for (int i = 0; i < 20000; ++i) {
        std::string key;
        const int len = 1 + static_cast<int>(rng() % 8);
        for (int k = 0; k < len; ++k) key += alphabet[rng() % alphabet.size()];
        t.store(key, i);
        model[key] = i;
        if (i % 997 == 0) {
            for (const auto& [k, v] : model) ASSERT_EQ(t.lookup(k), v) << i;
        }
    }
    for (const auto& [k, v] : model) ASSERT_EQ(t.lookup(k), v);
    // prefix_matches agrees with the model on random probes
    for (int i = 0; i < 2000; ++i) {
        std::string probe;
        for (int k = 0; k < 10; ++k) probe += alphabet[rng() % alphabet.size()];
        std::vector<std::pair<std::int32_t, std::size_t>> expected;
        for (std::size_t len = 1; len <= probe.size(); ++len) {
            auto it = model.find(probe.substr(0, len));
            if (it != model.end()) expected.emplace_back(it->second, len);
        }
        ASSERT_EQ(matches(t, probe), expected);
    }
}

// A trie built in one go from sorted keys, then extended key by key, keeps
// agreeing with the map.
TEST(DoubleArrayTrie, BuildThenStore) {
    std::mt19937 rng(99);
    const std::string alphabet = "abc\xe4\xb8\xad\xe5\x9b\xbd";
    std::map<std::string, std::int32_t> model;
    for (int i = 0; i < 5000; ++i) {
        std::string key;
        const int len = 1 + static_cast<int>(rng() % 9);
        for (int k = 0; k < len; ++k) key += alphabet[rng() % alphabet.size()];
        model.emplace(key, i);
    }
    std::vector<std::pair<std::string_view, std::int32_t>> keys(model.begin(), model.end());
    DoubleArrayTrie t;
    t.store("stale", 1);
    t.build(keys);
    EXPECT_FALSE(t.lookup("stale"));  // build replaces the contents
    for (const auto& [k, v] : model) ASSERT_EQ(t.lookup(k), v);
    for (int i = 0; i < 3000; ++i) {
        std::string key;
        const int len = 1 + static_cast<int>(rng() % 9);
        for (int k = 0; k < len; ++k) key += alphabet[rng() % alphabet.size()];
        t.store(key, 100000 + i);
        model[key] = 100000 + i;
    }
    for (const auto& [k, v] : model) ASSERT_EQ(t.lookup(k), v);
    DoubleArrayTrie empty;
    empty.build(std::span<const DoubleArrayTrie::KeyValue>{});
    EXPECT_FALSE(empty.lookup("a"));
    EXPECT_TRUE(matches(empty, "abc").empty());
}

// Characters that share their first one, two or three bytes: keys that
// differ inside a character share no node for it, and a key's elder
// siblings may end anywhere in the shared bytes.
TEST(DoubleArrayTrie, BuildFromKeysThatDifferInsideACharacter) {
    const std::vector<std::string> alphabet = {"a", "\x7f", "\xc2\x80", "\xc2\xbf", "\xe4\xb8\xad",
                                               "\xe4\xb8\xb0", "\xe4\xb9\x80", "\xf0\xa0\x80\x80",
                                               "\xf0\xa0\x80\x81"};
    std::mt19937 rng(2024);
    auto random_key = [&](int max_len) {
        std::string key;
        const int len = 1 + static_cast<int>(rng() % static_cast<unsigned>(max_len));
        for (int k = 0; k < len; ++k) key += alphabet[rng() % alphabet.size()];
        return key;
    };
    std::map<std::string, std::int32_t> model;
    for (int i = 0; i < 20000; ++i) model.emplace(random_key(6), i);
    DoubleArrayTrie built, stored;
    built.build({model.begin(), model.end()});
    for (const auto& [k, v] : model) stored.store(k, v);
    for (const auto& [k, v] : model) ASSERT_EQ(built.lookup(k), v) << k;
    for (int i = 0; i < 5000; ++i) {
        const std::string probe = random_key(10);
        std::vector<std::pair<std::int32_t, std::size_t>> expected;
        for (std::size_t len = 1; len <= probe.size(); ++len) {
            auto it = model.find(probe.substr(0, len));
            if (it != model.end()) expected.emplace_back(it->second, len);
        }
        ASSERT_EQ(matches(built, probe), expected) << probe;
        ASSERT_EQ(built.lookup(probe), stored.lookup(probe)) << probe;
    }
}

// Three-byte sequences at the edges of what UTF-8 allows: the builder
// decodes the valid ones itself and must take the others byte by byte,
// as the walk does, whether they start a key or follow a character.
TEST(DoubleArrayTrie, BuildFromThreeByteSequencesAtTheEdges) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"lowest", "\xe0\xa0\x80"},        {"overlong", "\xe0\x9f\xbf"},
        {"below surrogates", "\xed\x9f\xbf"}, {"surrogate", "\xed\xa0\x80"},
        {"last surrogate", "\xed\xbf\xbf"}, {"above surrogates", "\xee\x80\x80"},
        {"highest", "\xef\xbf\xbf"},       {"bad second byte", "\xe4\x38\xad"},
        {"bad third byte", "\xe4\xb8\xcd"}, {"cut short", "\xe4\xb8"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::int32_t> model;
        for (const std::string& key : {c.bytes, c.bytes + "\xe4\xb8\xad", "\xe4\xb8\xad" + c.bytes,
                                       std::string("\xe4\xb8\xad"), "a" + c.bytes + "a"}) {
            model.emplace(key, static_cast<std::int32_t>(model.size()));
        }
        // Inserted one by one, the keys go through no decoding of the
        // builder's own.
        DoubleArrayTrie built, stored;
        built.build({model.begin(), model.end()});
        for (const auto& [key, value] : model) stored.store(key, value);
        for (const auto& [key, value] : model) {
            EXPECT_EQ(built.lookup(key), value) << c.name;
            EXPECT_EQ(matches(built, key + "z"), matches(stored, key + "z")) << c.name;
            EXPECT_EQ(matches(built, "a" + key), matches(stored, "a" + key)) << c.name;
        }
        EXPECT_FALSE(built.lookup(c.bytes.substr(0, 1))) << c.name;
    }
}

namespace {

// Trie images copied into 4-byte aligned storage, as a mapping gives them.
struct AlignedImage {
    std::vector<std::uint32_t> words;
    explicit AlignedImage(const std::string& bytes) : words((bytes.size() + 3) / 4) {
        if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
        size = bytes.size();
    }
    std::span<const std::byte> bytes() const {
        return {reinterpret_cast<const std::byte*>(words.data()), size};
    }
    std::size_t size;
};

std::vector<std::pair<std::string_view, std::int32_t>> sorted_keys(const std::map<std::string, std::int32_t>& m) {
    return {m.begin(), m.end()};
}

const std::map<std::string, std::int32_t> kSmallDictionary = {
    {"a", 0}, {"ab", 1}, {"abc", 2}, {"中", 3}, {"中国", 4}, {"中国人", 5},
    {"国人", 6}, {"é", 7}, {"😀x", 8}, {"北京", 9}, {"北京大学", 10},
};

}  // namespace

// A build gives up where it meets a byte that starts no character, at
// whichever step that is, and the keys then go in one by one: nothing of
// the abandoned build may show in the tables.
TEST(DoubleArrayTrieImage, BuildThatMeetsABadByteEqualsStoringTheKeys) {
    const struct {
        const char* where;
        std::string key;
    } cases[] = {
        {"a first character", "\xff"},
        {"a first character's child", "\xe4\xb8\xad\xff"},
        {"a node of several keys", "\xe4\xb8\xad\xe5\x9b\xbd\xff"},
        {"the chain of a single key", "\xe5\x8c\x97\xe4\xba\xac\xe5\xa4\xa7\xff"},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::int32_t> model = kSmallDictionary;
        model.erase("北京大学");  // leaves the bad key alone below 北京
        model.emplace(c.key, 100);
        DoubleArrayTrie built, stored;
        built.build(sorted_keys(model));
        for (const auto& [key, value] : model) stored.store(key, value);
        std::string built_image, stored_image;
        built.append_image(built_image);
        stored.append_image(stored_image);
        EXPECT_EQ(built_image, stored_image) << c.where;
        EXPECT_EQ(built.lookup(c.key), 100) << c.where;
    }
}

// A view over the image answers every question as the trie it came from.
TEST(DoubleArrayTrieImage, ViewAnswersAsTheOriginal) {
    DoubleArrayTrie built;
    built.build(sorted_keys(kSmallDictionary));
    built.store("北大", 11);  // stored after the build, too
    std::string image;
    built.append_image(image);
    const AlignedImage aligned(image);
    std::string error;
    const auto view = DoubleArrayTrie::view_image(aligned.bytes(), error);
    ASSERT_TRUE(view) << error;
    EXPECT_TRUE(view->is_view());
    for (const std::string probe : {"a", "ab", "abcd", "中国人民", "国人", "é", "😀x", "😀", "北京大学生",
                                    "北大", "北", "x", ""}) {
        EXPECT_EQ(view->lookup(probe), built.lookup(probe)) << probe;
        EXPECT_EQ(matches(*view, probe), matches(built, probe)) << probe;
    }
    // A copy of a view is a view of the same bytes.
    const DoubleArrayTrie copy = *view;
    EXPECT_EQ(copy.lookup("北京大学"), 10);
}

// The same keys give the same bytes, on every platform: the image of this
// small dictionary is pinned by its hash, so a change of layout shows here
// and must come with a new image version.
TEST(DoubleArrayTrieImage, BytesArePinned) {
    DoubleArrayTrie a, b;
    a.build(sorted_keys(kSmallDictionary));
    b.store("stale", 0);
    b.build(sorted_keys(kSmallDictionary));
    std::string ia, ib;
    a.append_image(ia);
    b.append_image(ib);
    EXPECT_EQ(ia, ib);
    std::uint64_t h = 14695981039346656037ull;  // FNV-1a
    for (unsigned char c : ia) h = (h ^ c) * 1099511628211ull;
    EXPECT_EQ(ia.size(), 34004u);
    EXPECT_EQ(h, 16505620424736063724u) << h;
    EXPECT_EQ(DoubleArrayTrie::kImageVersion, 2u);
    // Weighted, as a dictionary's frequencies weigh its words.
    const std::uint64_t weights[] = {5, 1, 1, 90, 40, 2, 3, 1, 1, 60, 8};
    DoubleArrayTrie weighted;
    weighted.build(sorted_keys(kSmallDictionary), weights);
    std::string iw;
    weighted.append_image(iw);
    std::uint64_t hw = 14695981039346656037ull;
    for (unsigned char c : iw) hw = (hw ^ c) * 1099511628211ull;
    EXPECT_EQ(iw.size(), 34004u);
    EXPECT_EQ(hw, 392488206306299398u) << hw;
}

// Weights move nodes, never what the trie finds: every weighting finds
// what the build without weights finds, and puts the node of the heaviest
// key's first character first and gives its second character the
// smallest id.
TEST(DoubleArrayTrie, WeightsPlaceHeavyKeysFirst) {
    std::mt19937 rng(7);
    const std::string alphabet[] = {"a", "b", "中", "国", "人", "北", "京", "大", "学", "é", "😀"};
    std::map<std::string, std::int32_t> model = kSmallDictionary;
    for (int i = 0; i < 3000; ++i) {
        std::string key;
        const int len = 1 + static_cast<int>(rng() % 5);
        for (int k = 0; k < len; ++k) key += alphabet[rng() % std::size(alphabet)];
        model.emplace(key, static_cast<std::int32_t>(model.size()));
    }
    const auto keys = sorted_keys(model);
    DoubleArrayTrie plain;
    plain.build(keys);
    // 北京 (value 9) made the heaviest key in several ways.
    const std::uint64_t huge = ~std::uint64_t{0};
    std::vector<std::uint64_t> one_heavy(model.size(), 1), huge_heavy(model.size(), 0), short_list(10, 0);
    one_heavy[9] = 1000000;
    huge_heavy[9] = huge;
    short_list[9] = 5000;  // values past the list weigh 1
    const struct {
        const char* name;
        std::span<const std::uint64_t> weights;
    } cases[] = {{"one heavy key", one_heavy}, {"a weight past any sum", huge_heavy}, {"fewer weights than keys", short_list}};
    for (const auto& c : cases) {
        DoubleArrayTrie t;
        t.build(keys, c.weights);
        for (const auto& [key, value] : model) {
            ASSERT_EQ(t.lookup(key), value) << c.name << " " << key;
            ASSERT_EQ(matches(t, key + "中国"), matches(plain, key + "中国")) << c.name << " " << key;
        }
        const DoubleArrayTrie::Walker walker(t);
        EXPECT_EQ(walker.root(U'北'), 1u) << c.name;
        EXPECT_EQ(walker.slot(U'京').id, 1u) << c.name;
    }
}

TEST(DoubleArrayTrieImage, MalformedHeadersAreRefused) {
    DoubleArrayTrie built;
    built.build(sorted_keys(kSmallDictionary));
    std::string image;
    built.append_image(image);
    auto set_word = [](std::string s, std::size_t index, std::uint32_t w) {
        std::memcpy(s.data() + index * 4, &w, 4);
        return s;
    };
    const struct {
        const char* what;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"empty", "", "shorter than its header"},
        {"cut in the header", image.substr(0, 12), "shorter than its header"},
        {"cut in the values", image.substr(0, image.size() - 4), "its header says"},
        {"longer", image + std::string(4, '\0'), "its header says"},
        {"other version", set_word(image, 0, 1), "layout version 1, expected 2"},
        {"no id block", set_word(image, 1, 0), "no id block"},
        {"no cell", set_word(image, 2, 0), "no cell"},
        {"huge cell count", set_word(image, 2, 0xFFFFFFFF), "no cell"},
        {"huge block count", set_word(image, 1, 0xFFFFFFFF), "its header says"},
    };
    for (const auto& c : cases) {
        const AlignedImage aligned(c.bytes);
        std::string error;
        EXPECT_FALSE(DoubleArrayTrie::view_image(aligned.bytes(), error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
    }
    // Storage that does not start at a 4-byte boundary.
    std::vector<std::byte> shifted(image.size() + 1);
    std::memcpy(shifted.data() + 1, image.data(), image.size());
    std::string error;
    EXPECT_FALSE(DoubleArrayTrie::view_image(std::span(shifted).subspan(1), error));
    EXPECT_NE(error.find("aligned"), std::string::npos) << error;
}

// Any content behind a well-formed header is harmless: walks stay in
// range and end, reporting at most one match per character of the text.
// (Run under the sanitizers, an out-of-range read fails here.)
TEST(DoubleArrayTrieImage, HostileContentIsWalkedSafely) {
    DoubleArrayTrie built;
    built.build(sorted_keys(kSmallDictionary));
    std::string image;
    built.append_image(image);
    const std::vector<std::string> texts = {"中国人民", "abcabc", "北京大学😀x", "é中", std::string("\0a\xff", 3),
                                            "\xe4\xb8", "国人国人国人国人"};
    std::mt19937 rng(2024);
    for (int round = 0; round < 300; ++round) {
        std::string hostile = image;
        // Random words everywhere past the header; some rounds keep the
        // numbers small, so that they point inside the tables.
        const std::uint32_t mask = round % 3 == 0 ? 0xFFFFFFFFu : round % 3 == 1 ? 0x3Fu : 0xC000001Fu;
        for (std::size_t w = 4; w < hostile.size() / 4; ++w) {
            if (rng() % 4 != 0) continue;
            const std::uint32_t v = static_cast<std::uint32_t>(rng()) & mask;
            std::memcpy(hostile.data() + w * 4, &v, 4);
        }
        const AlignedImage aligned(hostile);
        std::string error;
        const auto view = DoubleArrayTrie::view_image(aligned.bytes(), error);
        ASSERT_TRUE(view) << error;
        for (const std::string& text : texts) {
            std::size_t count = 0, last = 0;
            view->prefix_matches(text, [&](std::int32_t, std::size_t len) {
                EXPECT_GT(len, last);
                EXPECT_LE(len, text.size());
                last = len;
                ++count;
            });
            EXPECT_LE(count, text.size());
            (void)view->lookup(text);
        }
    }
}

TEST(DoubleArrayTrieImageDeathTest, StoringIntoAViewEndsTheProcess) {
    DoubleArrayTrie built;
    built.build(sorted_keys(kSmallDictionary));
    std::string image;
    built.append_image(image);
    const AlignedImage aligned(image);
    std::string error;
    auto view = DoubleArrayTrie::view_image(aligned.bytes(), error);
    ASSERT_TRUE(view);
    EXPECT_DEATH(view->store("新", 1), "does not change");
}

namespace {

std::string utf8_of(std::uint32_t cp) { return morvik::testing::encode_utf8(cp); }

struct KeySet {
    std::map<std::string, std::int32_t> keys;
    std::size_t bytes = 0;
    void add(const std::string& k) {
        if (keys.emplace(k, static_cast<std::int32_t>(keys.size())).second) bytes += k.size();
    }
};

// One node whose children take every other id leaves single free cells
// behind it, and then many nodes ask for two adjacent ids: a search for
// room that tried every free cell would try them all for each node.
KeySet single_holes_then_pairs(std::uint32_t holes, std::uint32_t pairs) {
    KeySet set;
    const std::string a = utf8_of(0x4E00), b = utf8_of(0x4E01);  // the most frequent, ids 1 and 2
    // Characters seen once, in code point order: children of the wide node
    // at odd ones, fillers (deep below another root) at the others, so the
    // wide node's ids are 3, 5, 7, ...
    for (std::uint32_t k = 0; k < holes; ++k) {
        set.add(utf8_of(0x5000) + utf8_of(0x6000 + 2 * k));
        set.add(utf8_of(0x5001) + utf8_of(0x5001) + utf8_of(0x6000 + 2 * k + 1));
    }
    for (std::uint32_t k = 0; k < pairs; ++k) {
        const std::string root = utf8_of(0x20000 + k);
        set.add(root + a);
        set.add(root + b);
    }
    return set;
}

// Many nodes whose two children have the first and the last id.
KeySet children_far_apart(std::uint32_t alphabet, std::uint32_t nodes) {
    KeySet set;
    for (std::uint32_t k = 0; k < alphabet; ++k) set.add(utf8_of(0x3400) + utf8_of(0x4E00 + k));
    for (std::uint32_t k = 0; k < nodes; ++k) {
        const std::string root = utf8_of(0x20000 + k);
        set.add(root + utf8_of(0x4E00));
        set.add(root + utf8_of(0x4E00 + alphabet - 1));
    }
    return set;
}

// A few nodes that get many children each, far apart in the id space.
KeySet one_node_many_children(std::uint32_t children) {
    KeySet set;
    std::mt19937 rng(5);
    for (std::uint32_t k = 0; k < children; ++k) {
        set.add(utf8_of(0x4E00 + k % 3) + utf8_of(0x4E00 + rng() % 20000));
    }
    return set;
}

}  // namespace

// The builder's work (cells it examines) and the array it makes stay
// proportional to the keys, for keys made to defeat a search for room.
TEST(DoubleArrayTrie, BuildingIsBoundedOnCraftedKeys) {
    const struct {
        const char* what;
        KeySet set;
    } cases[] = {
        {"single holes, then pairs", single_holes_then_pairs(4000, 4000)},
        {"children far apart", children_far_apart(20000, 4000)},
        {"one node, many children", one_node_many_children(30000)},
    };
    for (const auto& c : cases) {
        DoubleArrayTrie t;
        t.build(sorted_keys(c.set.keys));
        EXPECT_LE(t.placement_work(), 20 * c.set.bytes) << c.what;
        EXPECT_LE(t.cell_count(), 4 * c.set.keys.size() + 1024) << c.what;
        for (const auto& [k, v] : c.set.keys) ASSERT_EQ(t.lookup(k), v) << c.what;
        // The same keys stored one by one are bounded the same way.
        DoubleArrayTrie stored;
        for (const auto& [k, v] : c.set.keys) stored.store(k, v);
        EXPECT_LE(stored.placement_work(), 20 * c.set.bytes) << c.what;
        EXPECT_LE(stored.cell_count(), 4 * c.set.keys.size() + 1024) << c.what;
        for (const auto& [k, v] : c.set.keys) ASSERT_EQ(stored.lookup(k), v) << c.what;
    }
}

// Nodes with many children take two cells per step below them; keys
// stored after the build go below them too, and a view of the result
// answers the same.
TEST(DoubleArrayTrie, WideNodesBuiltThenExtended) {
    std::mt19937 rng(7);
    auto random_key = [&] {
        std::string key = utf8_of(0x4E00 + rng() % 3);  // few first characters: wide nodes below them
        const int len = 1 + static_cast<int>(rng() % 3);
        for (int k = 0; k < len; ++k) key += utf8_of(0x4E00 + rng() % 700);
        return key;
    };
    std::map<std::string, std::int32_t> model;
    for (int i = 0; i < 3000; ++i) model.emplace(random_key(), i);
    DoubleArrayTrie t;
    t.build(sorted_keys(model));
    for (int i = 0; i < 3000; ++i) {
        const std::string key = i % 2 ? random_key() : random_key() + utf8_of(0x9000 + rng() % 500);
        t.store(key, 100000 + i);
        model[key] = 100000 + i;
    }
    std::string image;
    t.append_image(image);
    const AlignedImage aligned(image);
    std::string error;
    const auto view = DoubleArrayTrie::view_image(aligned.bytes(), error);
    ASSERT_TRUE(view) << error;
    for (const auto& [k, v] : model) {
        ASSERT_EQ(t.lookup(k), v);
        ASSERT_EQ(view->lookup(k), v);
    }
    for (int i = 0; i < 2000; ++i) {
        const std::string probe = random_key() + random_key();
        std::vector<std::pair<std::int32_t, std::size_t>> expected;
        for (std::size_t len = 1; len <= probe.size(); ++len) {
            auto it = model.find(probe.substr(0, len));
            if (it != model.end()) expected.emplace_back(it->second, len);
        }
        ASSERT_EQ(matches(t, probe), expected);
        ASSERT_EQ(matches(*view, probe), expected);
    }
}

// A wide node whose children's ids lie far apart and out of key order:
// the first character with the most children gives ids 1 .. 13000 to
// U+6000 on, and a later node has a new character (the next id) before
// fifteen of those, too sparse to count its middle nodes over. Its keys
// and their extensions must come out as from a trie stored key by key.
TEST(DoubleArrayTrie, WideNodeWithSparseIds) {
    std::map<std::string, std::int32_t> model;
    auto add = [&](const std::string& key) { model.emplace(key, static_cast<std::int32_t>(model.size())); };
    const std::string big = utf8_of(0x4E00), sparse = utf8_of(0x4E01);
    for (std::uint32_t k = 0; k < 13000; ++k) add(big + utf8_of(0x6000 + k));
    add(sparse + utf8_of(0x5000));
    for (std::uint32_t k = 0; k < 15; ++k) {
        add(sparse + utf8_of(0x6000 + 7 * k));
        add(sparse + utf8_of(0x6000 + 7 * k) + utf8_of(0x6000 + 12999 - k));
    }
    DoubleArrayTrie built, stored;
    built.build(sorted_keys(model));
    for (const auto& [k, v] : model) stored.store(k, v);
    for (const auto& [k, v] : model) ASSERT_EQ(built.lookup(k), v) << k;
    for (std::uint32_t k = 0; k < 13000; k += 7) {
        for (const std::string& first : {big, sparse}) {
            const std::string probe = first + utf8_of(0x6000 + k) + utf8_of(0x6000 + 12999 - k / 7) + "x";
            ASSERT_EQ(matches(built, probe), matches(stored, probe)) << k;
        }
    }
    EXPECT_EQ(matches(built, sparse + utf8_of(0x5000) + "x"), matches(stored, sparse + utf8_of(0x5000) + "x"));
}

// Keys stored one by one, in any order, leave the array within three times
// the cells of a build from the same keys (in turns, insertion alone left
// ninety times as many), and the trie finds the same values as the build.
TEST(DoubleArrayTrie, StoredKeysStayNearTheSizeOfABuild) {
    using morvik::testing::WordOrder;
    const struct {
        const char* what;
        WordOrder order;
    } cases[] = {
        {"children in turns", WordOrder::kInTurns},
        {"shuffled", WordOrder::kShuffled},
        {"sorted", WordOrder::kSorted},
    };
    for (const auto& c : cases) {
        const auto words = morvik::testing::two_char_words(300, 300, c.order);
        std::map<std::string, std::int32_t> model;
        DoubleArrayTrie stored;
        for (const auto& w : words) {
            const auto value = static_cast<std::int32_t>(model.size());
            model.emplace(w, value);
            stored.store(w, value);
        }
        DoubleArrayTrie built;
        built.build(sorted_keys(model));
        EXPECT_LE(stored.cell_count(), 3 * built.cell_count()) << c.what;
        EXPECT_EQ(stored.key_count(), model.size()) << c.what;
        for (const auto& [k, v] : model) ASSERT_EQ(stored.lookup(k), v) << c.what;
        const std::string probe = words[123] + words[4567] + words[89];
        EXPECT_EQ(matches(stored, probe), matches(built, probe)) << c.what;
    }
}

// The array is built again from the keys it holds as it outgrows them; keys
// with bytes that start no character, of every length of character, keys
// that are prefixes of others and values given again all come through.
TEST(DoubleArrayTrie, KeysComeThroughTheRebuildsOfStore) {
    // Characters whose bytes sort apart from their code points: a lone
    // lead byte before a character with the same lead, lone continuation
    // bytes, and characters of one to four bytes.
    const std::vector<std::string> parts = {"\xe4", "\xe4\xb8\xad", "\x80", "\xbf", "a", "\xc3\xa9",
                                            "\xf0\x9f\x98\x80", "\xff", std::string(1, '\0'), "\xe4\xb8"};
    std::vector<std::string> keys;
    for (std::uint32_t j = 0; j < 400; ++j) {
        for (std::size_t p = 0; p < parts.size(); ++p) {
            for (std::size_t q = 0; q < parts.size(); ++q) {
                // The k-th continuation of every prefix in turns.
                keys.push_back(parts[p] + parts[q] + morvik::testing::encode_utf8(0x4E00 + j));
            }
        }
        if (j % 50 == 0) keys.push_back(parts[j % parts.size()]);
    }
    std::map<std::string, std::int32_t> model;
    DoubleArrayTrie t;
    std::int32_t value = 0;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        t.store(keys[i], value);
        model[keys[i]] = value++;
        if (i % 7 == 0) {
            // A value given again, to a key stored earlier.
            const std::string& again = keys[i / 2];
            t.store(again, value);
            model[again] = value++;
        }
    }
    DoubleArrayTrie built;
    built.build(sorted_keys(model));
    EXPECT_LE(t.cell_count(), 3 * built.cell_count());
    EXPECT_EQ(t.key_count(), model.size());
    for (const auto& [k, v] : model) ASSERT_EQ(t.lookup(k), v);
    for (const auto& [k, v] : model) ASSERT_EQ(matches(t, k + k), matches(built, k + k));
}
