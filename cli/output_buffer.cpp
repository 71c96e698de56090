#include "output_buffer.hpp"

#include <charconv>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace morvik_cli {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

}  // namespace

OutputBuffer::OutputBuffer(std::FILE* stream, bool line_flush)
    : stream_(stream), line_flush_(line_flush) {
    pending_.reserve(2 * kBlockSize);
}

OutputBuffer::~OutputBuffer() { drain(); }

void OutputBuffer::write(std::string_view bytes) {
    pending_.append(bytes);
    if (pending_.size() >= kBlockSize) drain();
}

void OutputBuffer::write(const CMorvikStr& str) {
    if (str.len == 0) return;
    write(std::string_view(str.data, static_cast<std::size_t>(str.len)));
}

void OutputBuffer::end_line() {
    pending_.push_back('\n');
    if (line_flush_ || pending_.size() >= kBlockSize) {
        drain();
        if (line_flush_ && std::fflush(stream_) != 0) failed_ = true;
    }
}

bool OutputBuffer::finish() {
    drain();
    if (std::fflush(stream_) != 0 || std::ferror(stream_)) failed_ = true;
    return !failed_;
}

void OutputBuffer::drain() {
    if (pending_.empty()) return;
    if (!failed_ && std::fwrite(pending_.data(), 1, pending_.size(), stream_) != pending_.size()) {
        failed_ = true;
    }
    pending_.clear();
}

void write_words(OutputBuffer& out, const CMorvikWords* words, std::string_view separator) {
    if (words == nullptr) return;
    for (uint64_t i = 0; i < words->len; ++i) {
        if (i != 0) out.write(separator);
        out.write(words->words[i]);
    }
}

void write_decimal(OutputBuffer& out, std::uint64_t value) {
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
