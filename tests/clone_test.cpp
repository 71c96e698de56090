// Morvik::clone, the one way to copy a segmenter: the copy stands on its
// own, so that changing or destroying either side leaves the other intact.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "test_support.hpp"

using morvik::Morvik;
using morvik::testing::dict_from;
using morvik::testing::strings;
using Words = std::vector<std::string>;

TEST(Clone, OutlivesTheOriginalAndChangesApart) {
    auto original = std::make_unique<Morvik>(dict_from("北京 50 ns\n大学 20 n\n清华 10 nz\n"));
    Morvik copy = original->clone();

    // A word added to either side is the other's business no longer.
    copy.add_word("清华大学", 1000, "nt");
    original->add_word("北京大学", 2000, std::nullopt);
    EXPECT_EQ(strings(copy.cut("北京大学清华大学", false)), (Words{"北京", "大学", "清华大学"}));
    EXPECT_EQ(strings(original->cut("北京大学清华大学", false)), (Words{"北京大学", "清华", "大学"}));
    EXPECT_EQ(copy.total(), 1080u);
    EXPECT_EQ(original->total(), 2080u);

    // The copy's words, tags and trie are its own: they live on after the
    // original is gone (ASan reports any view into the freed original).
    original.reset();
    const auto tags = copy.tag("清华大学北京", false);
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(std::string(tags[0].word) + "/" + std::string(tags[0].tag), "清华大学/nt");
    EXPECT_EQ(std::string(tags[1].word) + "/" + std::string(tags[1].tag), "北京/ns");
    EXPECT_EQ(copy.records().freq(*copy.lookup("大学")), 20u);
}
