// The bytes of a compiled dictionary file: a regular file is mapped read-
// only (pages shared with every process that maps it), anything else (a
// pipe) is read into memory. A mapped file must not be changed in place
// while it is in use; a new one is renamed over it instead.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>

#include "engine/errors.hpp"

namespace morvik {

class CompiledFile;

// A file opened for reading, not yet mapped or read; closed when it goes.
class OpenFile {
public:
    // What tells one file's contents from another's: device, inode, size
    // and modification time (volume, file index, size and last write on
    // Windows). A file renamed over another has a key of its own.
    using Key = std::array<std::uint64_t, 5>;

    // Nothing, with `error` set, when the file cannot be opened.
    static std::optional<OpenFile> open(const std::string& utf8_path, IoError& error);

    OpenFile(OpenFile&& other) noexcept : handle_(other.handle_), key_(other.key_) { other.handle_ = kClosed; }
    OpenFile& operator=(OpenFile&&) = delete;
    ~OpenFile();

    // The key of a regular, non-empty file, which is mapped; nothing for
    // anything else, which is read.
    const std::optional<Key>& key() const { return key_; }

private:
    friend class CompiledFile;
#ifdef _WIN32
    using Handle = void*;
    static inline void* const kClosed = reinterpret_cast<void*>(static_cast<std::intptr_t>(-1));
#else
    using Handle = int;
    static constexpr int kClosed = -1;
#endif
    OpenFile(Handle handle, std::optional<Key> key) : handle_(handle), key_(key) {}

    Handle handle_;
    std::optional<Key> key_;
};

class CompiledFile {
public:
    // nullptr with `error` set when the file cannot be opened or read.
    static std::shared_ptr<const CompiledFile> open(const std::string& utf8_path, IoError& error);
    // The bytes of an opened file: mapped when it has a key, else read.
    static std::shared_ptr<const CompiledFile> of(const OpenFile& file, IoError& error);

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
