// Reading the lines of a file a buffer's run at a time, and opening it by a
// UTF-8 path (UTF-16 on Windows).
#include "engine/dictionary/file_line_source.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef _WIN32
#include <io.h>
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

FileLineSource::FileLineSource(std::FILE* f) : file_(f) {
    // Our own buffer does the buffering; the stream's would copy twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
#ifdef _WIN32
    struct _stat64 st;
    if (_fstat64(_fileno(file_), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG) {
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
#else
    struct stat st;
    if (fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
#endif
    // A small file is read whole into room of its size (and a byte to see
    // its end); a large one, or a stream, a block at a time.
    constexpr std::size_t kSmallest = 4096;
    capacity_ = kBlockSize;
    if (size_ && *size_ < kBlockSize) capacity_ = std::max(static_cast<std::size_t>(*size_) + 1, kSmallest);
    buffer_.reset(new char[capacity_]);
}

FileLineSource::~FileLineSource() { std::fclose(file_); }

bool FileLineSource::read_more(IoError& error) {
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    if (end_ == capacity_) {
        // Only a line longer than the buffer gets here; no line longer than
        // the limit needs more than this to be told apart.
        const std::size_t grown = std::min(capacity_ * 2, kMaxDictLineBytes + 2);
        std::unique_ptr<char[]> bigger(new char[grown]);
        std::memcpy(bigger.get(), buffer_.get(), end_);
        buffer_ = std::move(bigger);
        capacity_ = grown;
    }
    for (;;) {
        errno = 0;
        const std::size_t got = std::fread(buffer_.get() + end_, 1, capacity_ - end_, file_);
        if (got > 0) {
            end_ += got;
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

bool FileLineSource::peek(std::size_t count, std::string_view& head, IoError& error) {
    if (begin_ == end_ && !eof_ && !read_more(error)) return false;
    head = std::string_view(buffer_.get() + begin_, std::min(count, end_ - begin_));
    return true;
}

bool FileLineSource::read_rest(std::size_t limit, std::string& out, IoError& error) {
    for (;;) {
        out.append(buffer_.get() + begin_, end_ - begin_);
        begin_ = end_ = searched_ = 0;
        if (eof_ || out.size() > limit) return true;
        if (!read_more(error)) return false;
    }
}

LineSource::Read FileLineSource::next_line(std::string_view& line, IoError& error) {
    searched_ = 0;
    for (;;) {
        const char* start = buffer_.get() + begin_;
        const std::size_t available = end_ - begin_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
        if (lf || eof_) {
            if (available == 0) return Read::End;
            const std::size_t take = lf ? static_cast<std::size_t>(lf - start) + 1 : available;
            if (take - (lf ? 1 : 0) > kMaxDictLineBytes) {
                error = IoError::line_too_long(kMaxDictLineBytes);
                return Read::Failed;
            }
            line = std::string_view(start, take);
            begin_ += take;
            return Read::Line;
        }
        // Checked before more is read: an endless line stops here.
        if (available > kMaxDictLineBytes) {
            error = IoError::line_too_long(kMaxDictLineBytes);
            return Read::Failed;
        }
        if (!read_more(error)) return Read::Failed;
    }
}

LineSource::Read FileLineSource::next_lines(std::string_view& lines, IoError& error) {
    for (;;) {
        const char* start = buffer_.get() + begin_;
        const std::size_t available = end_ - begin_;
        // The last line feed ends the run; the search goes back from the
        // end only over bytes not searched before.
        std::size_t k = available;
        while (k > searched_ && start[k - 1] != '\n') --k;
        if (k > searched_) {
            lines = std::string_view(start, k);
            begin_ += k;
            searched_ = 0;
            return Read::Line;
        }
        searched_ = available;
        if (eof_) {
            if (available == 0) return Read::End;
            lines = std::string_view(start, available);
            begin_ = end_;
            searched_ = 0;
            return Read::Line;
        }
        // No line feed in more than the limit: an endless line stops here.
        if (available > kMaxDictLineBytes) {
            error = IoError::line_too_long(kMaxDictLineBytes);
            return Read::Failed;
        }
        if (!read_more(error)) return Read::Failed;
    }
}

}  // namespace morvik
