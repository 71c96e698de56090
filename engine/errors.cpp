// The display and debug texts of loading failures, and the kinds of
// operating-system errors.
#include "engine/errors.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morvik {
namespace {

// Builds failure values and turns them into text. The IoError factories set an OS number only for
// errno failures, and its presence later selects the form that display and debug print. Error
// holds either such a failure or an entry message, and its kind decides which one is shown. Debug
// forms pass messages through debug_quote, which keeps line breaks and quotes escaped.
const char* errno_kind(int code) {
    switch (code) {
        case ENOENT: return "NotFound";
        case EACCES: case EPERM: return "PermissionDenied";
        case EISDIR: return "IsADirectory";
        case ENOTDIR: return "NotADirectory";
        case EINTR: return "Interrupted";
        case EINVAL: return "InvalidInput";
        case ENOMEM: return "OutOfMemory";
        case ENAMETOOLONG: return "InvalidFilename";
        case ELOOP: return "FilesystemLoop";
        case EMFILE: case ENFILE: return "Uncategorized";
        default: return "Other";
    }
}

}  // namespace

IoError IoError::from_errno(int code) {
    // The text is copied into the result at once, since a later strerror call may overwrite its
    // buffer.
    return {errno_kind(code), code, std::strerror(code)};
}

IoError IoError::invalid_utf8() {
    return {"InvalidData", std::nullopt, "stream did not contain valid UTF-8"};
}

IoError IoError::line_too_long(std::size_t limit) {
    // The shift divides by 1048576 and rounds down, so 1572864 bytes reads as 1 MiB.
    return invalid_data("a line is longer than the limit of " + std::to_string(limit) + " bytes (" +
                        std::to_string(limit >> 20) + " MiB)");
}

IoError IoError::invalid_data(std::string message) {
    return {"InvalidData", std::nullopt, std::move(message)};
}

std::string IoError::display() const {
    // Tests that a number is present, not its value, so code 0 is still printed.
    if (os_code) return message + " (os error " + std::to_string(*os_code) + ")";
    return message;
}

std::string IoError::debug() const {
    if (os_code) {
        return "Os { code: " + std::to_string(*os_code) + ", kind: " + kind +
               ", message: " + debug_quote(message) + " }";
    }
    return "Custom { kind: " + kind + ", error: " + debug_quote(message) + " }";
}

std::string Error::display() const {
    if (kind_ == Kind::Io) return io_.display();
    return "invalid dictionary entry: " + message_;
}

std::string Error::debug() const {
    if (kind_ == Kind::Io) return "Io(" + io_.debug() + ")";
    return "InvalidDictEntry(" + debug_quote(message_) + ")";
}

std::string debug_quote(const std::string& s) {
    std::string out = "\"";
    // Unsigned, so UTF-8 bytes from 0x80 up don't compare as negative and pass through unchanged.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u{%x}", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
    return out;
}

}  // namespace morvik
