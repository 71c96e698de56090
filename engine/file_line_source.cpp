#include "engine/file_line_source.hpp"

#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <windows.h>
#endif

namespace morvik {

namespace {

std::FILE* open_for_reading(const std::string& utf8_path) {
#ifdef _WIN32
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.c_str(), -1, nullptr, 0);
    if (n <= 0) {
        errno = EINVAL;
        return nullptr;
    }
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8_path.c_str(), -1, wide.data(), n);
    return _wfopen(wide.c_str(), L"rb");
#else
    return std::fopen(utf8_path.c_str(), "rb");
#endif
}

}  // namespace

std::unique_ptr<FileLineSource> FileLineSource::open(const std::string& utf8_path, IoError& error) {
    errno = 0;
    std::FILE* f = open_for_reading(utf8_path);
    if (!f) {
        error = IoError::from_errno(errno ? errno : ENOENT);
        return nullptr;
    }
    return std::unique_ptr<FileLineSource>(new FileLineSource(f));
}

FileLineSource::FileLineSource(std::FILE* f) : file_(f), buffer_(new char[kBufferSize]) {
    // Our own buffer does the buffering; the stream's would copy twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
}

FileLineSource::~FileLineSource() { std::fclose(file_); }

bool FileLineSource::fill(IoError& error) {
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(buffer_.get(), 1, kBufferSize, file_);
        if (got > 0) {
            begin_ = 0;
            end_ = got;
            return true;
        }
        if (std::feof(file_)) {
            eof_ = true;
            return true;
        }
        if (std::ferror(file_)) {
            const int code = errno;
            if (code == EINTR) {
                std::clearerr(file_);
                continue;  // an interrupted read is retried
            }
            error = IoError::from_errno(code ? code : EIO);
            return false;
        }
    }
}

LineSource::Read FileLineSource::read_line(std::string& line, IoError& error) {
    line.clear();
    for (;;) {
        if (begin_ == end_) {
            if (eof_) return line.empty() ? Read::End : Read::Line;
            if (!fill(error)) return Read::Failed;
            if (eof_) return line.empty() ? Read::End : Read::Line;
        }
        const char* start = buffer_.get() + begin_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
        if (lf) {
            const std::size_t n = static_cast<std::size_t>(lf - start) + 1;
            line.append(start, n);
            begin_ += n;
            return Read::Line;
        }
        line.append(start, end_ - begin_);
        begin_ = end_;
    }
}

}  // namespace morvik
