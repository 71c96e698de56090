// An allocation that fails inside any export ends the process through the
// library's one fatal path, with its one message and nothing else: no
// exception reaches the host, and std::terminate never runs.
//
// A program of its own, since it replaces the global operator new: once
// `fail_allocations` is set, every allocation through operator new fails,
// in the library as well (the executable's definitions take precedence over
// the C++ runtime's and the sanitizers'). Memory comes from malloc and goes
// back to free, so ASan still sees matching pairs.
//
// The engine itself, used from C++, lets the bad_alloc reach its caller: a
// cut it interrupts leaves the thread able to cut again.
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <new>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "engine/morvik.hpp"
#include "morvik.h"
#include "test_support.hpp"

namespace {
std::atomic<bool> fail_allocations{false};

void* allocate(std::size_t size) noexcept {
    if (fail_allocations.load(std::memory_order_relaxed)) return nullptr;
    return std::malloc(size == 0 ? 1 : size);
}

// Out of line, so that the compiler does not pair a free it can see with an
// operator new it can see and warn about the mix.
[[gnu::noinline]] void release(void* p) noexcept { std::free(p); }
}  // namespace

#define MORVIK_REPLACED __attribute__((visibility("default")))

MORVIK_REPLACED void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
MORVIK_REPLACED void* operator new[](std::size_t size) { return operator new(size); }
MORVIK_REPLACED void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
MORVIK_REPLACED void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
MORVIK_REPLACED void operator delete(void* p) noexcept { release(p); }
MORVIK_REPLACED void operator delete[](void* p) noexcept { release(p); }
MORVIK_REPLACED void operator delete(void* p, std::size_t) noexcept { release(p); }
MORVIK_REPLACED void operator delete[](void* p, std::size_t) noexcept { release(p); }
MORVIK_REPLACED void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
MORVIK_REPLACED void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

constexpr const char* kText = "他来到了网易杭研大厦, the data 2024";

struct Handles {
    std::string dict_path;
    Morvik* morvik;
    MorvikTFIDF* tfidf;
};

// A dictionary of a few words, and a segmenter and an extractor on it.
Handles make_handles() {
    const std::string path = ::testing::TempDir() + "allocation_failure_dict.txt";
    std::ofstream(path) << "来到 100 v\n网易 50 nz\n大厦 40 n\n他 30 r\n了 30 ul\n";
    Morvik* m = morvik_with_dict(path.c_str());
    return Handles{path, m, m ? morvik_tfidf_new(m) : nullptr};
}

struct Case {
    const char* name;
    std::function<void(const Handles&)> call;
};

const std::size_t kLen = std::strlen(kText);

// One call of each kind of export: handles made, dictionaries loaded, words
// added, every cut and both extractors.
const Case kCases[] = {
    {"morvik_empty", [](const Handles&) { morvik_empty(); }},
    {"morvik_with_dict", [](const Handles& h) { morvik_with_dict(h.dict_path.c_str()); }},
    {"morvik_load_dict", [](const Handles& h) { morvik_load_dict(h.morvik, h.dict_path.c_str()); }},
    {"morvik_cut", [](const Handles& h) { morvik_cut(h.morvik, kText, kLen, true); }},
    {"morvik_cut_all", [](const Handles& h) { morvik_cut_all(h.morvik, kText, kLen); }},
    {"morvik_cut_for_search", [](const Handles& h) { morvik_cut_for_search(h.morvik, kText, kLen, true); }},
    {"morvik_tokenize", [](const Handles& h) { morvik_tokenize(h.morvik, kText, kLen, 1, true); }},
    {"morvik_tag", [](const Handles& h) { morvik_tag(h.morvik, kText, kLen, true); }},
    {"morvik_suggest_freq", [](const Handles& h) { morvik_suggest_freq(h.morvik, "杭研大厦", 12); }},
    {"morvik_add_word", [](const Handles& h) { morvik_add_word(h.morvik, "杭研", 6, -1, "nz", 2); }},
    {"morvik_tfidf_new", [](const Handles& h) { morvik_tfidf_new(h.morvik); }},
    {"morvik_tfidf_extract",
     [](const Handles& h) { morvik_tfidf_extract(h.tfidf, kText, kLen, 5, nullptr, 0); }},
    {"morvik_textrank_extract",
     [](const Handles& h) { morvik_textrank_extract(h.morvik, kText, kLen, 5, nullptr, 0); }},
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class AllocationFailureDeathTest : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
#ifdef MORVIK_UNDER_EMULATOR
        // A user-mode emulator cannot start this program again for the
        // child (the kernel does not run the target's binaries): the child
        // is a plain fork.
        GTEST_FLAG_SET(death_test_style, "fast");
#else
        GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    }
};

TEST_P(AllocationFailureDeathTest, EndsTheProcessWithTheOneMessage) {
    const Handles handles = make_handles();
    ASSERT_NE(handles.morvik, nullptr);
    ASSERT_NE(handles.tfidf, nullptr);
    EXPECT_EXIT(
        {
            fail_allocations = true;
            GetParam().call(handles);
        },
        ::testing::KilledBySignal(SIGABRT),
#ifdef MORVIK_UNDER_EMULATOR
        // QEMU adds a line of its own on the signal that ended the child.
        ::testing::MatchesRegex("fatal: memory allocation failed\n(qemu: [^\n]*\n)?"));
#else
        ::testing::Eq("fatal: memory allocation failed\n"));
#endif
    morvik_tfidf_free(handles.tfidf);
    morvik_free(handles.morvik);
}

INSTANTIATE_TEST_SUITE_P(Exports, AllocationFailureDeathTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// Cuts of the engine that the first allocation after their first word
// interrupts, on a thread whose scratch is new (so that the next block's
// route or graph has to grow it), each followed by the same cut on that
// thread.
TEST(EngineAllocationFailure, ACutInterruptedByBadAllocLeavesTheThreadReady) {
    const morvik::Morvik m = morvik::testing::dict_from("中国 10\n中国人 5\n人民 8\n大学 6\n学生 7\n");
    std::string text = "中国 ";
    for (int i = 0; i < 2000; ++i) text += "中国人民大学学生甲乙";
    struct Mode {
        const char* name;
        bool cut_all;
        bool hmm;
    };
    for (const Mode mode : {Mode{"full", true, false}, Mode{"precise", false, false}, Mode{"hmm", false, true}}) {
        SCOPED_TRACE(mode.name);
        std::vector<std::string_view> expected;
        std::thread([&] { expected = mode.cut_all ? m.cut_all(text) : m.cut(text, mode.hmm); }).join();
        bool interrupted = false;
        std::vector<std::string_view> again;
        std::thread([&] {
            auto first_word_then_fail = [](std::string_view) { fail_allocations = true; };
            morvik::WordSink sink(first_word_then_fail);
            try {
                m.cut_to(text, mode.cut_all, mode.hmm, sink);
            } catch (const std::bad_alloc&) {
                interrupted = true;
            }
            fail_allocations = false;
            again = mode.cut_all ? m.cut_all(text) : m.cut(text, mode.hmm);
        }).join();
        EXPECT_TRUE(interrupted);
        EXPECT_EQ(again, expected);
    }
}

}  // namespace
