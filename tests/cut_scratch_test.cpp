// The per-thread work memory of the cuts: what one call leaves behind never
// shows in the next, calls nested on one thread each get their own, and a
// text longer than the room a thread keeps cuts as it would on a fresh
// thread.
#include <gtest/gtest.h>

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

}  // namespace
