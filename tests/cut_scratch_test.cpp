// The per-thread work memory of the cuts: what one call leaves behind never
// shows in the next, calls nested on one thread each get their own, and a
// text longer than the room a thread keeps cuts as it would on a fresh
// thread.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/morvik.hpp"
#include "test_support.hpp"

namespace {

using morvik::Morvik;
using morvik::testing::dict_from;

const char* const kDict = "中国 10\n中国人 5\n人民 8\n大学 6\n学生 7\n北京 50\n清华 10\n清华大学 40\n";

// Texts whose graphs, routes and HMM runs differ in size by orders of
// magnitude, including past what a thread keeps (a long unbroken Han run).
std::vector<std::string> texts() {
    std::string long_run;
    for (int i = 0; i < 30000; ++i) long_run += (i % 7 == 0) ? "中国人民" : "甲乙丙";
    return {"中国人民大学学生", long_run, "北京清华大学abc 123，甲乙", "", "丁戊己庚辛",
            long_run.substr(0, 3 * 5000), "清华"};
}

using Results = std::vector<std::vector<std::string>>;

Results cut_all_modes(const Morvik& m, const std::vector<std::string>& in) {
    Results out;
    for (const std::string& t : in) {
        out.push_back(morvik::testing::strings(m.cut(t, true)));
        out.push_back(morvik::testing::strings(m.cut(t, false)));
        out.push_back(morvik::testing::strings(m.cut_all(t)));
        out.push_back(morvik::testing::strings(m.cut_for_search(t, true)));
    }
    return out;
}

TEST(CutScratch, ResultsDoNotDependOnWhatTheThreadCutBefore) {
    const Morvik m = dict_from(kDict);
    const std::vector<std::string> in = texts();
    // Each text first on a fresh thread, then all in one order and in the
    // reverse order on one thread.
    Results fresh;
    for (const std::string& t : in) {
        std::thread([&] {
            const Results r = cut_all_modes(m, {t});
            fresh.insert(fresh.end(), r.begin(), r.end());
        }).join();
    }
    EXPECT_EQ(cut_all_modes(m, in), fresh);
    std::vector<std::string> reversed(in.rbegin(), in.rend());
    Results backwards = cut_all_modes(m, reversed);
    Results forwards;
    for (std::size_t i = in.size(); i-- > 0;) {
        forwards.insert(forwards.end(), backwards.begin() + 4 * i, backwards.begin() + 4 * i + 4);
    }
    EXPECT_EQ(forwards, fresh);
}

TEST(CutScratch, ACutNestedInsideAnotherGetsItsOwnScratch) {
    const Morvik m = dict_from(kDict);
    const std::string outer = "北京清华大学的学生甲乙丙丁，中国人民大学";
    const std::string inner = "丙丁戊己中国人民大学学生清华";
    const auto expected_outer = m.cut(outer, true);
    const auto expected_inner = morvik::testing::strings(m.cut(inner, true));
    std::vector<std::string_view> got;
    auto each_word = [&](std::string_view w) {
        got.push_back(w);
        // A cut run from inside the outer one while its route and HMM
        // buffers are in use.
        ASSERT_EQ(morvik::testing::strings(m.cut(inner, true)), expected_inner);
    };
    morvik::WordSink sink(each_word);
    m.cut_to(outer, false, true, sink);
    EXPECT_EQ(got, expected_outer);
}

// Every way a cut hands its items to a C++ consumer, each with the words (or
// the words of the items) it gives for a text.
struct ConsumerCase {
    const char* name;
    // Runs the cut, calling `each` once per item.
    std::function<void(const Morvik&, const std::string&, const std::function<void()>& each)> run;
};

// A consumer that also reads the blocks, so that the precise cut keeps the
// records of its route.
struct BlockReader {
    const std::function<void()>& each;
    void operator()(std::string_view) const { each(); }
    void enter_block(const morvik::BlockWords&) const {}
};

const ConsumerCase kConsumerCases[] = {
    {"full", [](const Morvik& m, const std::string& t, const std::function<void()>& each) {
         auto f = [&](std::string_view) { each(); };
         morvik::WordSink sink(f);
         m.cut_to(t, true, false, sink);
     }},
    {"precise_hmm", [](const Morvik& m, const std::string& t, const std::function<void()>& each) {
         auto f = [&](std::string_view) { each(); };
         morvik::WordSink sink(f);
         m.cut_to(t, false, true, sink);
     }},
    {"precise_reading_blocks", [](const Morvik& m, const std::string& t, const std::function<void()>& each) {
         BlockReader reader{each};
         morvik::WordSink sink(reader);
         m.cut_to(t, false, false, sink);
     }},
    {"search", [](const Morvik& m, const std::string& t, const std::function<void()>& each) {
         auto f = [&](std::string_view) { each(); };
         morvik::WordSink sink(f);
         m.cut_for_search_to(t, true, sink);
     }},
    {"tokenize", [](const Morvik& m, const std::string& t, const std::function<void()>& each) {
         auto f = [&](const morvik::Token&) { each(); };
         morvik::Sink<morvik::Token> sink(f);
         m.tokenize_to(t, morvik::TokenizeMode::Search, true, sink);
     }},
    {"tag", [](const Morvik& m, const std::string& t, const std::function<void()>& each) {
         auto f = [&](const morvik::Tag&) { each(); };
         morvik::Sink<morvik::Tag> sink(f);
         m.tag_to(t, true, sink);
     }},
};

struct ConsumerThrew {};

// A consumer that throws out of the middle of a cut, at every item in turn,
// leaves the thread able to cut again: the next cuts give what they give on
// a fresh thread, where they would otherwise find the graph half built.
TEST(CutScratch, ACutLeftByAThrowingConsumerLeavesTheThreadReady) {
    const Morvik m = dict_from(kDict);
    const std::string text = "北京清华大学的学生甲乙丙丁，中国人民大学 abc 丙丁戊己中国人民大学学生清华";
    const std::vector<std::string> in = {text, "中国人民大学学生", "清华"};
    Results fresh;
    std::thread([&] { fresh = cut_all_modes(m, in); }).join();
    for (const ConsumerCase& c : kConsumerCases) {
        SCOPED_TRACE(c.name);
        std::size_t items = 0;
        c.run(m, text, [&] { ++items; });
        ASSERT_GT(items, 2u);
        for (std::size_t stop = 0; stop < items; ++stop) {
            SCOPED_TRACE(stop);
            std::size_t seen = 0;
            EXPECT_THROW(c.run(m, text,
                               [&] {
                                   if (seen++ == stop) throw ConsumerThrew{};
                               }),
                         ConsumerThrew);
            ASSERT_EQ(cut_all_modes(m, in), fresh);
        }
    }
}

}  // namespace
