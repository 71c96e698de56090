// Where the running program lives, so that files shipped beside it can be
// found wherever it was installed.
#pragma once

#include <filesystem>
#include <optional>

namespace morvik_cli {

// The path of the running executable as the system reports it; argv0 when
// the system has no way to tell (and argv0 names a path, not just a name).
std::optional<std::filesystem::path> executable_path(const char* argv0);

}  // namespace morvik_cli
