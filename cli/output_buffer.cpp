// The buffered writer of raw bytes: collecting text and handing it to the
// stream in large blocks.
#include "output_buffer.hpp"

#include <cerrno>
#include <charconv>
#include <cstring>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

#include "exit_codes.hpp"

namespace morvik_cli {

namespace {

// Collects bytes in pending_ and passes them to stdio once a block is waiting, or at each line end
// when line_flush_ is set. drain() only hands bytes to fwrite, while finish() also flushes, so a
// caller that must know whether the output got through ends with finish(). The first failure sets
// failed_ and throws; later bytes are dropped. Without a stream nothing is drained and pending_
// grows until its owner takes it through text().
constexpr std::size_t kBlockSize = 64 * 1024;

// stdio need not set errno on every failure.
int last_error() { return errno != 0 ? errno : EIO; }

}  // namespace

WriteError::WriteError(int error_number)
    : CliError(kExitFailure, std::string("cannot write standard output: ") + std::strerror(error_number)),
      error_number_(error_number) {}

bool WriteError::broken_pipe() const noexcept { return error_number_ == EPIPE; }

OutputBuffer::OutputBuffer(std::FILE* stream, bool line_flush)
    : stream_(stream), line_flush_(line_flush) {
    // At most 65535 bytes are left waiting between calls, so a further piece of up to one block
    // fits without reallocating.
    pending_.reserve(2 * kBlockSize);
}

OutputBuffer::OutputBuffer() : stream_(nullptr), line_flush_(false) {}

OutputBuffer::~OutputBuffer() {
    // Unwinding after a failure elsewhere: write what there is, but a second
    // failure has nobody to report it to.
    try {
        drain();
    } catch (const WriteError&) {
    }
}

void OutputBuffer::write(std::string_view bytes) {
    pending_.append(bytes);
    if (stream_ != nullptr && pending_.size() >= kBlockSize) drain();
}

void OutputBuffer::write(const CMorvikStr& str) {
    if (str.len == 0) return;
    write(std::string_view(str.data, static_cast<std::size_t>(str.len)));
}

void OutputBuffer::end_line() {
    pending_.push_back('\n');
    if (stream_ == nullptr) return;
    if (line_flush_) {
        finish();
    } else if (pending_.size() >= kBlockSize) {
        drain();
    }
}

// Flushes once for all the lines passed in, not once per line, so a batch from the --jobs writer
// costs one flush.
void OutputBuffer::write_lines(std::string_view lines) {
    pending_.append(lines);
    if (stream_ == nullptr) return;
    if (line_flush_) {
        finish();
    } else if (pending_.size() >= kBlockSize) {
        drain();
    }
}

void OutputBuffer::finish() {
    if (stream_ == nullptr) return;
    drain();
    // Cleared so that last_error() cannot pick up a stale code from an earlier call.
    errno = 0;
    // fwrite may merely have filled stdio's own buffer, so a failure can first show up here. After
    // an earlier failure this is skipped and nothing is thrown twice.
    if (!failed_ && std::fflush(stream_) != 0) {
        failed_ = true;
        throw WriteError(last_error());
    }
}

void OutputBuffer::drain() {
    if (pending_.empty() || stream_ == nullptr) return;
    if (failed_) {
        pending_.clear();
        return;
    }
    errno = 0;
    const bool written = std::fwrite(pending_.data(), 1, pending_.size(), stream_) == pending_.size();
    // Emptied before the throw, so the destructor does not send the same bytes again during
    // unwinding.
    pending_.clear();
    if (!written) {
        failed_ = true;
        throw WriteError(last_error());
    }
}

void write_words(OutputBuffer& out, const CMorvikWords* words, std::string_view separator) {
    if (words == nullptr) return;
    for (uint64_t i = 0; i < words->len; ++i) {
        if (i != 0) out.write(separator);
        out.write(words->words[i]);
    }
}

void write_decimal(OutputBuffer& out, std::uint64_t value) {
    // The largest 64-bit value, 18446744073709551615, has exactly 20 digits. to_chars adds no
    // terminating zero, so the length comes from result.ptr.
    char digits[20];
    const auto result = std::to_chars(digits, digits + sizeof digits, value);
    out.write(std::string_view(digits, static_cast<std::size_t>(result.ptr - digits)));
}

bool is_terminal(std::FILE* stream) {
#if defined(_WIN32)
    return _isatty(_fileno(stream)) != 0;
#else
    return isatty(fileno(stream)) != 0;
#endif
}

}  // namespace morvik_cli
