# Cross-compiles Morvik for 64-bit Windows with Debian's MinGW-w64 (posix
# thread model: g++-mingw-w64-x86-64-posix, binutils-mingw-w64-x86-64).
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
#
# The C++ runtime, libgcc and winpthread are linked statically, so that
# morvik_php.dll and the test programs need only Windows system DLLs.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORVIK_MINGW_PREFIX x86_64-w64-mingw32 CACHE STRING "Target triple of the MinGW-w64 tools")
# Debian names the posix-thread compilers (std::thread, std::call_once)
# with a -posix suffix; elsewhere (Homebrew, MSYS2) the plain name is the
# posix one.
find_program(MORVIK_MINGW_CC NAMES ${MORVIK_MINGW_PREFIX}-gcc-posix ${MORVIK_MINGW_PREFIX}-gcc)
find_program(MORVIK_MINGW_CXX NAMES ${MORVIK_MINGW_PREFIX}-g++-posix ${MORVIK_MINGW_PREFIX}-g++)
if(NOT MORVIK_MINGW_CC OR NOT MORVIK_MINGW_CXX)
  message(FATAL_ERROR "MinGW-w64 (${MORVIK_MINGW_PREFIX}-g++-posix) was not found; on Debian: "
                      "apt-get install g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64")
endif()
set(CMAKE_C_COMPILER ${MORVIK_MINGW_CC})
set(CMAKE_CXX_COMPILER ${MORVIK_MINGW_CXX})
set(CMAKE_RC_COMPILER ${MORVIK_MINGW_PREFIX}-windres)
set(CMAKE_AR ${MORVIK_MINGW_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${MORVIK_MINGW_PREFIX}-ranlib CACHE FILEPATH "")
set(CMAKE_NM ${MORVIK_MINGW_PREFIX}-nm CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${MORVIK_MINGW_PREFIX}-objdump CACHE FILEPATH "")
set(CMAKE_STRIP ${MORVIK_MINGW_PREFIX}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH /usr/${MORVIK_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static makes the linker take libwinpthread's archive as well, which
# -static-libstdc++ and -static-libgcc alone do not.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Test programs run through Wine; CTest prefixes their commands with it.
find_program(MORVIK_WINE NAMES wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(MORVIK_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVIK_WINE})
endif()
