# Cross-compiles Morvik for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), and runs its programs under QEMU's user-mode
# emulator (qemu-user-static, or qemu-user):
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake
#
# The target's C and C++ runtimes are the cross compiler's own, in
# /usr/aarch64-linux-gnu; QEMU finds the dynamic loader and the libraries
# there through -L.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(MORVIK_AARCH64_PREFIX aarch64-linux-gnu CACHE STRING "Target triple of the aarch64 cross tools")
set(MORVIK_AARCH64_SYSROOT /usr/${MORVIK_AARCH64_PREFIX} CACHE PATH
    "The target's libraries and dynamic loader, as the cross compiler installs them")
find_program(MORVIK_AARCH64_CC NAMES ${MORVIK_AARCH64_PREFIX}-gcc)
find_program(MORVIK_AARCH64_CXX NAMES ${MORVIK_AARCH64_PREFIX}-g++)
if(NOT MORVIK_AARCH64_CC OR NOT MORVIK_AARCH64_CXX)
  message(FATAL_ERROR "The aarch64 cross compiler (${MORVIK_AARCH64_PREFIX}-g++) was not found; "
                      "on Debian: apt-get install g++-aarch64-linux-gnu")
endif()
set(CMAKE_C_COMPILER ${MORVIK_AARCH64_CC})
set(CMAKE_CXX_COMPILER ${MORVIK_AARCH64_CXX})
set(CMAKE_AR ${MORVIK_AARCH64_PREFIX}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB ${MORVIK_AARCH64_PREFIX}-ranlib CACHE FILEPATH "")
set(CMAKE_NM ${MORVIK_AARCH64_PREFIX}-nm CACHE FILEPATH "")
set(CMAKE_OBJDUMP ${MORVIK_AARCH64_PREFIX}-objdump CACHE FILEPATH "")
set(CMAKE_STRIP ${MORVIK_AARCH64_PREFIX}-strip CACHE FILEPATH "")

set(CMAKE_FIND_ROOT_PATH ${MORVIK_AARCH64_SYSROOT})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test programs run under QEMU; CTest prefixes their commands with it.
find_program(MORVIK_QEMU_AARCH64 NAMES qemu-aarch64-static qemu-aarch64 NO_CMAKE_FIND_ROOT_PATH)
if(MORVIK_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MORVIK_QEMU_AARCH64} -L ${MORVIK_AARCH64_SYSROOT})
endif()
