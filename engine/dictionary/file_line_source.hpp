// Lines of a file, read through a buffer of up to 256 KiB (more only for a
// line that does not fit, up to the line limit). Paths are UTF-8; on
// Windows they reach the operating system as UTF-16.
#pragma once

#include <cstdio>
#include <memory>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/dictionary/line_source.hpp"

namespace morvik {

class FileLineSource final : public LineSource {
public:
    // The buffer's size for a large file or a stream; a small file gets
    // room for itself.
    static constexpr std::size_t kBlockSize = std::size_t{256} << 10;

    // Opens a file for reading only; on failure `error` holds the OS error.
    static std::unique_ptr<FileLineSource> open(const std::string& utf8_path, IoError& error);

    ~FileLineSource() override;
    Read next_line(std::string_view& line, IoError& error) override;
    // The whole lines in the buffer, after reading more while none is
    // there.
    Read next_lines(std::string_view& lines, IoError& error) override;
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
    // Reads more after the bytes not yet delivered, moving them to the
    // front and growing the buffer when it is full. False on failure; sets
    // eof_ at the end.
    bool read_more(IoError& error);

    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t capacity_ = 0;
    // The bytes read but not yet delivered.
    std::size_t begin_ = 0, end_ = 0;
    // How many of them are known to hold no line feed.
    std::size_t searched_ = 0;
    bool eof_ = false;
    std::optional<std::uint64_t> size_;
};

}  // namespace morvik
