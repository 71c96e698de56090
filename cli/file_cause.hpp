// Why a file named on the command line cannot be read, in words a user can
// act on ("no such file", "is a directory", "permission denied"), and the
// opening of such a file by its UTF-8 name.
#pragma once

#include <cstdio>
#include <optional>
#include <string>

namespace morvik_cli {

// The plain cause for an errno value.
std::string cause_of(int error_number);

// The cause when the file cannot be opened for reading, or none. A
// directory is refused here, as opening one can succeed where reading fails.
// Only a regular file is opened to find out; a pipe or a device is not.
std::optional<std::string> unreadable_cause(const std::string& utf8_path);

// fopen in binary mode without the platform's narrow code page; nullptr
// with errno set on failure.
std::FILE* open_for_reading(const std::string& utf8_path);

}  // namespace morvik_cli
