// A buffered text source that delivers one line at a time, the line feed
// included. Dictionary loading reads through it.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/errors.hpp"

namespace morvik {

class LineSource {
public:
    enum class Read { Line, End, Failed };

    virtual ~LineSource() = default;
    // Replaces `line` with the next line (its line feed included, if any).
    // On Failed, `error` describes the failure.
    virtual Read read_line(std::string& line, IoError& error) = 0;
};

// Lines of a text held in memory.
class StringLineSource final : public LineSource {
public:
    explicit StringLineSource(std::string_view text) : text_(text) {}

    Read read_line(std::string& line, IoError&) override {
        if (pos_ >= text_.size()) return Read::End;
        const std::size_t lf = text_.find('\n', pos_);
        const std::size_t end = lf == std::string_view::npos ? text_.size() : lf + 1;
        line.assign(text_.data() + pos_, end - pos_);
        pos_ = end;
        return Read::Line;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace morvik
