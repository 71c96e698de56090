// A buffered text source that delivers a line or a run of whole lines at a
// time, line feeds included. Dictionary loading reads through it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/errors.hpp"

namespace morvik {

// The longest dictionary line loading takes, its line feed not counted.
// Far above any real entry (and above the longest words the tests load); a
// longer line is a damaged or wrong file, refused before it fills memory.
inline constexpr std::size_t kMaxDictLineBytes = std::size_t{4} << 20;  // 4 MiB

class LineSource {
public:
    enum class Read { Line, End, Failed };

    virtual ~LineSource() = default;
    // Points `line` at the next line (its line feed included, if any); the
    // bytes stay valid until the next call. On Failed, `error` describes the
    // failure; a line longer than kMaxDictLineBytes is one.
    virtual Read next_line(std::string_view& line, IoError& error) = 0;
    // Points `lines` at the next run of whole lines: one or more, each with
    // its line feed but the text's last, which may lack it. A line is never
    // split between two runs. The lines' lengths need not be checked
    // against kMaxDictLineBytes here (the reader does that), but a source
    // may fail on a line longer than it will hold. The bytes stay valid
    // until the next call. By default a run is one line.
    virtual Read next_lines(std::string_view& lines, IoError& error) { return next_line(lines, error); }
    // How many bytes the source holds, when it can tell without reading; a
    // guess for reserving room, never trusted beyond that.
    virtual std::optional<std::uint64_t> size_hint() const { return std::nullopt; }
};

// Bytes worth reserving for the text of `source`: its size when known,
// capped, so that a huge sparse file reserves no more than a real dictionary
// would need before it shows what it holds.
inline std::size_t reserve_hint(const LineSource& source) {
    constexpr std::uint64_t kCap = std::uint64_t{64} << 20;
    const std::optional<std::uint64_t> size = source.size_hint();
    return static_cast<std::size_t>(size ? (*size < kCap ? *size : kCap) : 0);
}

// Lines of a text held in memory.
class StringLineSource final : public LineSource {
public:
    explicit StringLineSource(std::string_view text) : text_(text) {}

    Read next_line(std::string_view& line, IoError& error) override {
        if (pos_ >= text_.size()) return Read::End;
        const std::size_t lf = text_.find('\n', pos_);
        const std::size_t end = lf == std::string_view::npos ? text_.size() : lf + 1;
        const std::size_t content = end - pos_ - (lf == std::string_view::npos ? 0 : 1);
        if (content > kMaxDictLineBytes) {
            error = IoError::line_too_long(kMaxDictLineBytes);
            return Read::Failed;
        }
        line = text_.substr(pos_, end - pos_);
        pos_ = end;
        return Read::Line;
    }
    // The whole rest of the text at once.
    Read next_lines(std::string_view& lines, IoError&) override {
        if (pos_ >= text_.size()) return Read::End;
        lines = text_.substr(pos_);
        pos_ = text_.size();
        return Read::Line;
    }
    std::optional<std::uint64_t> size_hint() const override { return text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace morvik
