// Paths cross the C interface as UTF-8; these convert without going through
// the platform's narrow code page.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace morvik_cli {

std::filesystem::path path_from_utf8(std::string_view utf8);
std::string utf8_from_path(const std::filesystem::path& path);

// Whether path names a regular file; never throws.
bool is_regular_file(const std::string& utf8_path);

}  // namespace morvik_cli
