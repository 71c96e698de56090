// Naming why a file cannot be read, and opening it by its UTF-8 name.
#include "file_cause.hpp"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "utf8_path.hpp"

namespace morvik_cli {

std::string cause_of(int error_number) {
    switch (error_number) {
        case ENOENT: return "no such file";
        case ENOTDIR: return "a part of the path is not a directory";
        case EISDIR: return "is a directory";
        case EACCES:
        case EPERM: return "permission denied";
        default: break;
    }
    std::string text = std::strerror(error_number);
    if (!text.empty()) text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
    return text;
}

std::optional<std::string> unreadable_cause(const std::string& utf8_path) {
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path_from_utf8(utf8_path), error);
    if (status.type() == std::filesystem::file_type::not_found) return cause_of(ENOENT);
    if (status.type() == std::filesystem::file_type::directory) return cause_of(EISDIR);
    // Opening a named pipe to try it would wait for its writer, and closing
    // it again would lose what was written: only the real open tells.
    if (status.type() != std::filesystem::file_type::regular && status.type() != std::filesystem::file_type::none) {
        return std::nullopt;
    }
    errno = 0;
    std::FILE* file = open_for_reading(utf8_path);
    if (file == nullptr) return cause_of(errno != 0 ? errno : EIO);
    std::fclose(file);
    return std::nullopt;
}

std::FILE* open_for_reading(const std::string& utf8_path) {
#if defined(_WIN32)
    return _wfopen(path_from_utf8(utf8_path).c_str(), L"rb");
#else
    return std::fopen(path_from_utf8(utf8_path).c_str(), "rb");
#endif
}

}  // namespace morvik_cli
