// The running program's own path, asked of the operating system (Windows,
// macOS, Linux), with argv[0] as the last resort.
#include "executable_path.hpp"

#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#if defined(_WIN32)
#include <windows.h>
#elif defined(__APPLE__)
#include <mach-o/dyld.h>
#include <cstdint>
#elif defined(__linux__)
#include <unistd.h>
#endif

namespace morvik_cli {

namespace {

std::optional<std::filesystem::path> system_executable_path() {
#if defined(_WIN32)
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length == 0) return std::nullopt;
        // A path that does not fit is cut and the returned length equals the buffer size, so only
        // a smaller length proves the path whole. Otherwise the buffer doubles, from 260 to 520
        // and so on.
        if (length < buffer.size()) return std::filesystem::path(std::wstring(buffer.data(), length));
        buffer.resize(buffer.size() * 2);
    }
#elif defined(__APPLE__)
    uint32_t size = 0;
    // With size 0 this call fails on purpose: it stores the size needed, which the second call
    // then uses.
    _NSGetExecutablePath(nullptr, &size);
    std::vector<char> buffer(size + 1, '\0');
    if (_NSGetExecutablePath(buffer.data(), &size) != 0) return std::nullopt;
    return std::filesystem::path(buffer.data());
#elif defined(__linux__)
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (length < 0) return std::nullopt;
        // readlink cuts silently and adds no terminator. A result of 256 bytes in a buffer of 256
        // may be cut, so it is read again with 512, and the string is built from the length.
        if (static_cast<std::size_t>(length) < buffer.size()) {
            return std::filesystem::path(std::string(buffer.data(), static_cast<std::size_t>(length)));
        }
        buffer.resize(buffer.size() * 2);
    }
#else
    return std::nullopt;
#endif
}

// A bare name such as "morvik" was found through PATH and does not tell the directory; taken as a
// path it would wrongly point into the current directory.
bool names_a_path(std::string_view argv0) {
#if defined(_WIN32)
    return argv0.find_first_of("/\\") != std::string_view::npos;
#else
    return argv0.find('/') != std::string_view::npos;
#endif
}

}  // namespace

std::optional<std::filesystem::path> executable_path(const char* argv0) {
    std::optional<std::filesystem::path> path = system_executable_path();
    if (!path && argv0 != nullptr && names_a_path(argv0)) path = std::filesystem::path(argv0);
    if (!path) return std::nullopt;
    // Resolve links so that "../data" is taken from where the file really is.
    std::error_code error;
    // A link /usr/bin/morvik to /opt/m/bin/morvik gives the latter. If resolving fails, the path
    // is returned as it was found.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(*path, error);
    return error ? *path : resolved;
}

}  // namespace morvik_cli
