// Lines of a file, read through an 8192-byte buffer. Paths are UTF-8; on
// Windows they reach the operating system as UTF-16.
#pragma once

#include <cstdio>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/line_source.hpp"

namespace morvik {

class FileLineSource final : public LineSource {
public:
    static constexpr std::size_t kBufferSize = 8192;

    // Opens a file for reading only; on failure `error` holds the OS error.
    static std::unique_ptr<FileLineSource> open(const std::string& utf8_path, IoError& error);

    ~FileLineSource() override;
    Read next_line(std::string_view& line, IoError& error) override;
    // The bytes at the start of the file, before any line is read: at least
    // `count` of them unless the file is shorter. Nothing is consumed.
    // False on a read failure.
    bool peek(std::size_t count, std::string_view& head, IoError& error);
    // Everything not yet delivered, buffered bytes included, but no more
    // than `limit` + 1 bytes: for a stream that is not a dictionary text
    // and cannot be opened again (a pipe).
    bool read_rest(std::size_t limit, std::string& out, IoError& error);
    // The size of a regular file; nothing for a pipe or a device.
    std::optional<std::uint64_t> size_hint() const override { return size_; }

private:
    explicit FileLineSource(std::FILE* f);
    bool fill(IoError& error);  // false on failure; sets eof_ at the end

    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    // A line that does not lie whole in the buffer is gathered here.
    std::string spanning_;
    std::optional<std::uint64_t> size_;
};

}  // namespace morvik
