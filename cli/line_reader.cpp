// Reading a stream line by line through a growing buffer, lines of any
// length and any bytes.
#include "line_reader.hpp"

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "cli_error.hpp"
#include "exit_codes.hpp"
#include "file_cause.hpp"

namespace morvik_cli {

namespace {

constexpr std::size_t kChunkSize = 64 * 1024;

std::string_view without_carriage_return(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

}  // namespace

bool LineReader::next(std::string_view& line) {
    for (;;) {
        const char* begin = buffer_.data() + line_start_;
        const std::size_t available = buffer_.size() - line_start_;
        if (const void* newline = std::memchr(begin + scanned_, '\n', available - scanned_)) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - begin);
            line = without_carriage_return(std::string_view(begin, length));
            line_start_ += length + 1;
            scanned_ = 0;
            return true;
        }
        scanned_ = available;
        if (at_end_ || !fill()) {
            if (available == 0) return false;
            // The last line has no "\n", so a "\r" at its end is kept.
            line = std::string_view(buffer_.data() + line_start_, available);
            line_start_ = buffer_.size();
            scanned_ = 0;
            return true;
        }
    }
}

bool LineReader::has_buffered_line() const {
    const std::size_t available = buffer_.size() - line_start_;
    if (at_end_) return true;
    return std::memchr(buffer_.data() + line_start_ + scanned_, '\n', available - scanned_) != nullptr;
}

bool LineReader::fill() {
    // Move the unfinished line to the front before reading behind it.
    buffer_.erase(0, line_start_);
    line_start_ = 0;
    const std::size_t old_size = buffer_.size();
    buffer_.resize(old_size + kChunkSize);
    // A plain read returns what is there, so a line typed on a terminal is
    // answered at once instead of after a whole chunk.
    long got;
    do {
#if defined(_WIN32)
        got = _read(_fileno(stream_), buffer_.data() + old_size, static_cast<unsigned>(kChunkSize));
#else
        got = static_cast<long>(read(fileno(stream_), buffer_.data() + old_size, kChunkSize));
#endif
    } while (got < 0 && errno == EINTR);
    if (got < 0) throw CliError(kExitFailure, "cannot read " + name_ + ": " + cause_of(errno));
    buffer_.resize(old_size + static_cast<std::size_t>(got));
    if (got == 0) at_end_ = true;
    return got > 0;
}

}  // namespace morvik_cli
