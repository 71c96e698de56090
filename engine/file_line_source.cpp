/*
 * Reads a file through one fixed buffer and hands out its contents as lines, as a short look
 * ahead, or as one remaining block. All three share the window from begin_ to end_, the bytes read
 * but not yet consumed, and call fill only once that window is empty, since fill overwrites the
 * buffer from its start. A line that lies wholly in the window is returned as a view into it; one
 * that crosses a refill is pieced together in spanning_.
 */
#include "engine/file_line_source.hpp"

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
    // The length -1 makes the count include the terminating zero, so "a.txt" gives 6. Malformed
    // UTF-8 gives 0 and is reported as EINVAL.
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
        // A failure that left errno at 0 still needs a nonzero code, so it becomes ENOENT.
        error = IoError::from_errno(errno ? errno : ENOENT);
        return nullptr;
    }
    return std::unique_ptr<FileLineSource>(new FileLineSource(f));
}

FileLineSource::FileLineSource(std::FILE* f) : file_(f), buffer_(new char[kBufferSize]) {
    // Our own buffer does the buffering; the stream's would copy twice.
    std::setvbuf(file_, nullptr, _IONBF, 0);
#ifdef _WIN32
    struct _stat64 st;
    // Only a regular file has a meaningful st_size; for a pipe or device size_ keeps its initial
    // value.
    if (_fstat64(_fileno(file_), &st) == 0 && (st.st_mode & _S_IFMT) == _S_IFREG) {
        size_ = static_cast<std::uint64_t>(st.st_size);
    }
#else
    struct stat st;
    if (fstat(fileno(file_), &st) == 0 && S_ISREG(st.st_mode)) size_ = static_cast<std::uint64_t>(st.st_size);
#endif
}

FileLineSource::~FileLineSource() { std::fclose(file_); }

// True means either new bytes or eof_ set with the window still empty, so callers must test eof_
// afterwards. End and error are examined only when a read yields nothing, so bytes from a short
// read are delivered first.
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

// Consumes nothing. The head may be shorter than count even before the end of the file, because a
// partly used window is not topped up.
bool FileLineSource::peek(std::size_t count, std::string_view& head, IoError& error) {
    if (begin_ == end_ && !eof_ && !fill(error)) return false;
    head = std::string_view(buffer_.get() + begin_, std::min(count, end_ - begin_));
    return true;
}

// The limit is checked after each whole window is appended, so out may exceed it; a caller detects
// excess by out.size() > limit.
bool FileLineSource::read_rest(std::size_t limit, std::string& out, IoError& error) {
    for (;;) {
        out.append(buffer_.get() + begin_, end_ - begin_);
        begin_ = end_;
        if (eof_ || out.size() > limit) return true;
        if (!fill(error)) return false;
    }
}

// The line keeps its '\n', except a last line without one. The view holds only until the next
// read, which may reuse the buffer or spanning_.
LineSource::Read FileLineSource::next_line(std::string_view& line, IoError& error) {
    spanning_.clear();
    for (;;) {
        if (begin_ == end_) {
            if (!eof_ && !fill(error)) return Read::Failed;
            if (eof_) {
                if (spanning_.empty()) return Read::End;
                line = spanning_;
                return Read::Line;
            }
        }
        const char* start = buffer_.get() + begin_;
        const std::size_t available = end_ - begin_;
        const auto* lf = static_cast<const char*>(std::memchr(start, '\n', available));
        const std::size_t take = lf ? static_cast<std::size_t>(lf - start) + 1 : available;
        // Checked before more is read: an endless line stops here.
        const std::size_t content = spanning_.size() + take - (lf ? 1 : 0);
        // The line feed is not counted: 3 bytes carried over plus "ab\n" give 3 + 3 - 1 = 5.
        if (content > kMaxDictLineBytes) {
            error = IoError::line_too_long(kMaxDictLineBytes);
            return Read::Failed;
        }
        begin_ += take;
        if (lf && spanning_.empty()) {
            line = std::string_view(start, take);  // the common case: no copy
            return Read::Line;
        }
        // Must be copied before the next fill overwrites these bytes.
        spanning_.append(start, take);
        if (lf) {
            line = spanning_;
            return Read::Line;
        }
    }
}

}  // namespace morvik
