// Compiled files opened through the process's table of open files: one
// mapping per file however many segmenters view it, segmenters that stay
// apart, a file renamed over another seen by the next open, a bounded
// number of files kept after their last segmenter, and opens in a child
// of fork.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "engine/dictionary/compiled_table.hpp"
#include "morvik.h"
#include "sanitizer_build.hpp"
#include "test_support.hpp"

namespace fs = std::filesystem;

namespace {

class Folder {
public:
    Folder() : dir_(fs::path(::testing::TempDir()) / ("morvik-open-files-" + std::to_string(getpid()))) {
        fs::create_directories(dir_);
    }
    ~Folder() {
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // Writes a new file and renames it to `name`, as an install does.
    std::string install(const std::string& name, const std::string& bytes) const {
        const std::string target = path(name);
        std::ofstream(target + ".new", std::ios::binary) << bytes;
        fs::rename(target + ".new", target);
        return target;
    }
    const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

std::string compiled(const std::string& text) { return morvik::testing::dict_from(text).compile("t"); }

// How many mappings the process holds of files whose path starts with
// `prefix` (a file renamed over shows as its old path, "(deleted)").
std::size_t mappings_of(const std::string& prefix) {
    std::ifstream maps("/proc/self/maps");
    std::size_t count = 0;
    for (std::string line; std::getline(maps, line);) count += line.find(prefix) != std::string::npos;
    return count;
}

std::string cut(const ::Morvik* m, const std::string& text) {
    CMorvikWords* words = morvik_cut(m, text.data(), text.size(), false);
    std::string out;
    for (std::uint64_t i = 0; i < words->len; ++i) out.append(words->words[i].data, words->words[i].len) += '/';
    morvik_words_free(words);
    return out;
}

const char kCities[] = "北京 10\n大学 8\n北京大学 3\n";
const char kCitiesJoined[] = "北京 10\n大学 8\n北京大学 30000\n";

}  // namespace

TEST(OpenFiles, SegmentersOverOneFileShareItsMappingAndStayApart) {
    Folder folder;
    const std::string path = folder.install("cities.mvk", compiled(kCities));
    ::Morvik* one = morvik_with_dict(path.c_str());
    ::Morvik* two = morvik_with_dict(path.c_str());
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(mappings_of(path), 1u);

    const std::string text = "我们北京大学新词";
    const std::string before = cut(two, text);
    ASSERT_EQ(before, "我/们/北京/大学/新/词/");
    morvik_add_word(one, "新词", 6, 100, "n", 1);
    morvik_add_word(one, "北京大学", 12, 100000, "", 0);
    EXPECT_EQ(cut(one, text), "我/们/北京大学/新词/");
    EXPECT_EQ(cut(two, text), before);
    morvik_free(one);
    EXPECT_EQ(cut(two, text), before);
    morvik_free(two);

    // The engine's own table hands out one checked entry for both opens.
    auto first = morvik::compiled_table::open(path);
    auto second = morvik::compiled_table::open(path);
    ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const morvik::CheckedFile>>(first));
    EXPECT_EQ(std::get<0>(first), std::get<0>(second));
}

// The table keeps the old file after its last segmenter; the new one has a
// key of its own, so the next open maps it, while a segmenter made before
// the rename keeps cutting from the old file.
TEST(OpenFiles, AFileRenamedOverAnotherIsSeenByTheNextOpen) {
    Folder folder;
    const std::string path = folder.install("dict.mvk", compiled(kCities));
    const std::string text = "北京大学";
    ::Morvik* first = morvik_with_dict(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cut(first, text), "北京/大学/");
    morvik_free(first);
    EXPECT_EQ(mappings_of(path), 1u) << "the file is kept after its last segmenter";

    ::Morvik* old = morvik_with_dict(path.c_str());
    folder.install("dict.mvk", compiled(kCitiesJoined));
    ::Morvik* renewed = morvik_with_dict(path.c_str());
    ASSERT_NE(renewed, nullptr);
    EXPECT_EQ(cut(renewed, text), "北京大学/");
    EXPECT_EQ(cut(old, text), "北京/大学/");
    EXPECT_EQ(mappings_of(path), 2u);
    morvik_free(old);
    morvik_free(renewed);

    // A text dictionary is read, never mapped.
    folder.install("dict.txt", kCitiesJoined);
    ::Morvik* text_dict = morvik_with_dict(folder.path("dict.txt").c_str());
    EXPECT_EQ(cut(text_dict, text), "北京大学/");
    EXPECT_EQ(mappings_of(folder.path("dict.txt")), 0u);
    morvik_free(text_dict);
}

TEST(OpenFiles, OnlyTheMostRecentFilesStayMappedWithoutASegmenter) {
    Folder folder;
    const std::string prefix = folder.path("many-");
    constexpr int kFiles = 12;
    std::vector<std::string> paths;
    for (int i = 0; i < kFiles; ++i) {
        paths.push_back(folder.install("many-" + std::to_string(i) + ".mvk",
                                       compiled(std::string(kCities) + "词" + std::to_string(i) + " 1\n")));
    }
    // Every file in use stays mapped, beyond the bound.
    std::vector<::Morvik*> open;
    for (const std::string& path : paths) open.push_back(morvik_with_dict(path.c_str()));
    EXPECT_EQ(mappings_of(prefix), std::size_t{kFiles});
    for (::Morvik* m : open) morvik_free(m);
    // One more open lets go of those beyond the bound.
    morvik_free(morvik_with_dict(paths.back().c_str()));
    EXPECT_EQ(mappings_of(prefix), morvik::compiled_table::kKept);

    // Opened and freed one after the other, the files never pile up.
    for (int round = 0; round < 2; ++round) {
        for (const std::string& path : paths) {
            ::Morvik* m = morvik_with_dict(path.c_str());
            ASSERT_NE(m, nullptr);
            EXPECT_EQ(cut(m, "北京大学"), "北京/大学/");
            morvik_free(m);
            EXPECT_LE(mappings_of(prefix), morvik::compiled_table::kKept);
        }
    }
    // The most recent ones are the ones kept.
    for (int i = kFiles - static_cast<int>(morvik::compiled_table::kKept); i < kFiles; ++i) {
        EXPECT_EQ(mappings_of(paths[static_cast<std::size_t>(i)]), 1u) << i;
    }
}

// A child made while other threads open files (and may hold the table's
// lock) opens the files the parent had open, and new ones, and cuts.
TEST(OpenFiles, AChildOfForkOpensAndCuts) {
    if (MORVIK_UNDER_SANITIZER) GTEST_SKIP() << "a sanitizer's allocator may stay locked in the child";
    Folder folder;
    const std::string shared = folder.install("shared.mvk", compiled(kCities));
    const std::string busy = folder.install("busy.mvk", compiled(kCitiesJoined));
    ::Morvik* parent = morvik_with_dict(shared.c_str());
    ASSERT_NE(parent, nullptr);
    std::atomic<bool> stop{false};
    std::thread opener([&] {
        while (!stop) morvik_free(morvik_with_dict(busy.c_str()));
    });
    for (int i = 0; i < 20; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            alarm(30);  // a child that hangs fails the test instead of stopping it
            ::Morvik* again = morvik_with_dict(shared.c_str());
            ::Morvik* other = morvik_with_dict(busy.c_str());
            ::Morvik* fresh = morvik_with_dict(folder.install("fresh" + std::to_string(i) + ".mvk",
                                                              compiled(kCitiesJoined)).c_str());
            const bool ok = again && other && fresh && cut(again, "北京大学") == "北京/大学/" &&
                            cut(other, "北京大学") == "北京大学/" && cut(fresh, "北京大学") == "北京大学/" &&
                            cut(parent, "北京大学") == "北京/大学/";
            _exit(ok ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << i;
    }
    stop = true;
    opener.join();
    morvik_free(parent);
}
