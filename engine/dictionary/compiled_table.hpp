// The compiled files a process has open. The first open of a file maps it
// and checks it whole; a later open of the same file (the same key: see
// OpenFile::Key) finds it mapped and checked, with no work that grows with
// the dictionary. The few most recently opened files stay mapped after
// their last segmenter is gone, so that a short-lived segmenter (one per
// request) finds its file still open next time.
//
// A lock guards the table; it is taken only while a file is opened, never
// while one is cut from, and a fork waits for whoever holds it. Freeing a
// segmenter takes no lock. The table lets go of its files when the library
// is unloaded.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <variant>

#include "engine/dictionary/compiled_dict.hpp"
#include "engine/dictionary/compiled_file.hpp"
#include "engine/errors.hpp"
#include "engine/trie/double_array_trie.hpp"

namespace morvik {

// A compiled file with everything a segmenter over it relies on checked:
// its contents and its trie, both viewed in the file.
struct CheckedFile {
    std::shared_ptr<const CompiledFile> file;
    compiled::Contents contents;
    DoubleArrayTrie trie;
};

// The bytes of `file` checked, or what is wrong with them.
std::variant<std::shared_ptr<const CheckedFile>, Error> check_compiled(std::shared_ptr<const CompiledFile> file);

namespace compiled_table {

// How many files stay mapped with no segmenter over them.
inline constexpr std::size_t kKept = 4;

// The file at `path`, checked: IoError when it cannot be opened or read,
// Error when it is no valid compiled dictionary. A file that is not
// regular (a pipe) is read and checked apart from the table.
using Opened = std::variant<std::shared_ptr<const CheckedFile>, IoError, Error>;
Opened open(const std::string& utf8_path);

// How many files the table holds mapped, in use or kept.
std::size_t mapped_count();

}  // namespace compiled_table
}  // namespace morvik
