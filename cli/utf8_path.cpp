// Conversion between UTF-8 strings and filesystem paths without the
// platform's narrow code page.
#include "utf8_path.hpp"

#include <system_error>

namespace morvik_cli {

std::filesystem::path path_from_utf8(std::string_view utf8) {
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string utf8_from_path(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    return std::string(utf8.begin(), utf8.end());
}

bool is_regular_file(const std::string& utf8_path) {
    std::error_code error;
    return std::filesystem::is_regular_file(path_from_utf8(utf8_path), error);
}

}  // namespace morvik_cli
