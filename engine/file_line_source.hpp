// Lines of a file, read through an 8192-byte buffer. Paths are UTF-8; on
// Windows they reach the operating system as UTF-16.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "engine/line_source.hpp"

namespace morvik {

class FileLineSource final : public LineSource {
public:
    static constexpr std::size_t kBufferSize = 8192;

    // Opens a file for reading only; on failure `error` holds the OS error.
    static std::unique_ptr<FileLineSource> open(const std::string& utf8_path, IoError& error);

    ~FileLineSource() override;
    Read read_line(std::string& line, IoError& error) override;

private:
    explicit FileLineSource(std::FILE* f);
    bool fill(IoError& error);  // false on failure; sets eof_ at the end

    std::FILE* file_;
    std::unique_ptr<char[]> buffer_;
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
};

}  // namespace morvik
