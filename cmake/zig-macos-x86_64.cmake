# macOS on x86-64 (11.0 and later), cross-built with Zig: see zig-macos.cmake.
set(MORVIK_MACOS_ARCH x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/zig-macos.cmake)
