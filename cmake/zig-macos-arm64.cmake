# macOS on Apple silicon (11.0 and later), cross-built with Zig: see zig-macos.cmake.
set(MORVIK_MACOS_ARCH arm64)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)
