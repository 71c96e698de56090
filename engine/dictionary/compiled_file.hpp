// The bytes of a compiled dictionary file: a regular file is mapped read-
// only (pages shared with every process that maps it), anything else (a
// pipe) is read into memory. A mapped file must not be changed in place
// while it is in use; a new one is renamed over it instead.
#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>

#include "engine/errors.hpp"

namespace morvik {

class CompiledFile {
public:
    // nullptr with `error` set when the file cannot be opened or read.
    static std::shared_ptr<const CompiledFile> open(const std::string& utf8_path, IoError& error);

    // A copy of bytes held in memory, as a file that was read.
    static std::shared_ptr<const CompiledFile> copy_of(std::span<const std::byte> bytes);

    ~CompiledFile();
    CompiledFile(const CompiledFile&) = delete;
    CompiledFile& operator=(const CompiledFile&) = delete;

    // Starts at an 8-byte boundary.
    std::span<const std::byte> bytes() const { return {data_, size_}; }
    bool is_mapped() const { return mapped_; }

private:
    CompiledFile() = default;

    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    bool mapped_ = false;
    std::unique_ptr<std::uint64_t[]> read_;  // the contents when read, not mapped
#ifdef _WIN32
    void* mapping_ = nullptr;
#endif
};

}  // namespace morvik
