# Cross-compiles Morvik for macOS with Zig 0.11's zig cc / zig c++, which
# bring the macOS headers, libc++ (linked statically: Zig has no stub for a
# system libc++) and the libSystem stubs. Included by
# cmake/zig-macos-x86_64.cmake and cmake/zig-macos-arm64.cmake, which set
# MORVIK_MACOS_ARCH first:
#
#   tools/zig/install.sh        # once: the pinned compiler, into its cache
#   cmake -S . -B build-macos-x86_64 -DCMAKE_TOOLCHAIN_FILE=cmake/zig-macos-x86_64.cmake \
#         -DMORVIK_BUILD_TESTS=OFF -DMORVIK_BUILD_CLI=OFF
#   cmake --build build-macos-x86_64 --target morvik_php
#
# The compiler is looked for in MORVIK_ZIG_DIR (tools/zig/install.sh puts it
# there), never fetched. The compilers CMake sees are small scripts written
# into the build tree, which point Zig's own caches into the build tree as
# well, so that a build writes nothing outside it.
set(CMAKE_SYSTEM_NAME Darwin)
# The oldest macOS that Zig 0.11 targets; the -target below states it to
# the compiler and the linker (LC_BUILD_VERSION).
set(MORVIK_MACOS_MINIMUM 11.0)
if(MORVIK_MACOS_ARCH STREQUAL "x86_64")
  set(CMAKE_SYSTEM_PROCESSOR x86_64)
  set(morvik_zig_target x86_64-macos.${MORVIK_MACOS_MINIMUM})
elseif(MORVIK_MACOS_ARCH STREQUAL "arm64")
  set(CMAKE_SYSTEM_PROCESSOR arm64)
  set(morvik_zig_target aarch64-macos.${MORVIK_MACOS_MINIMUM})
else()
  message(FATAL_ERROR "MORVIK_MACOS_ARCH must be x86_64 or arm64, not '${MORVIK_MACOS_ARCH}'")
endif()
# Zig takes the architecture and the system version from -target, so
# CMake passes no -arch, -isysroot or -mmacosx-version-min.
set(CMAKE_OSX_DEPLOYMENT_TARGET "" CACHE STRING "" FORCE)
set(CMAKE_OSX_ARCHITECTURES "" CACHE STRING "" FORCE)
set(CMAKE_OSX_SYSROOT "" CACHE PATH "" FORCE)

# Written once, at the first configure of the build tree; try_compile's
# projects are given the same scripts.
if(NOT MORVIK_ZIG_WRAPPERS)
  include(${CMAKE_CURRENT_LIST_DIR}/zig_location.cmake)
  set(MORVIK_ZIG "${morvik_zig_default}" CACHE FILEPATH
      "The zig program of Zig 0.11.0")
  if(NOT EXISTS "${MORVIK_ZIG}")
    message(FATAL_ERROR "Zig 0.11.0 was not found at ${MORVIK_ZIG}: install it with tools/zig/install.sh "
                        "(MORVIK_ZIG_DIR names its cache), or give -DMORVIK_ZIG=/path/to/zig")
  endif()
  execute_process(COMMAND "${MORVIK_ZIG}" version OUTPUT_VARIABLE morvik_zig_version
                  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT morvik_zig_version STREQUAL "0.11.0")
    message(FATAL_ERROR "${MORVIK_ZIG} is not Zig 0.11.0 ('${morvik_zig_version}')")
  endif()
  set(MORVIK_ZIG_WRAPPERS "${CMAKE_BINARY_DIR}/zig")
  set(morvik_zig_env
    "ZIG_GLOBAL_CACHE_DIR='${CMAKE_BINARY_DIR}/zig-cache/global'\nZIG_LOCAL_CACHE_DIR='${CMAKE_BINARY_DIR}/zig-cache/local'\nexport ZIG_GLOBAL_CACHE_DIR ZIG_LOCAL_CACHE_DIR\n")
  # CMake's compiler check asks the linker to be verbose with -Wl,-v,
  # which Zig's linker refuses; the compiler scripts drop it.
  set(drop_verbose "for arg do\n  shift\n  [ \"$arg\" = -Wl,-v ] || set -- \"$@\" \"$arg\"\ndone\n")
  set(morvik_zig_script_cc "${drop_verbose}exec '${MORVIK_ZIG}' cc -target ${morvik_zig_target}")
  set(morvik_zig_script_c++ "${drop_verbose}exec '${MORVIK_ZIG}' c++ -target ${morvik_zig_target}")
  set(morvik_zig_script_ar "exec '${MORVIK_ZIG}' ar")
  set(morvik_zig_script_ranlib "exec '${MORVIK_ZIG}' ranlib")
  foreach(name cc c++ ar ranlib)
    file(WRITE "${MORVIK_ZIG_WRAPPERS}/${name}.tmp"
         "#!/bin/sh\n${morvik_zig_env}${morvik_zig_script_${name}} \"$@\"\n")
    file(CHMOD "${MORVIK_ZIG_WRAPPERS}/${name}.tmp" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE
         GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
    file(RENAME "${MORVIK_ZIG_WRAPPERS}/${name}.tmp" "${MORVIK_ZIG_WRAPPERS}/${name}")
  endforeach()
endif()
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES MORVIK_ZIG_WRAPPERS MORVIK_MACOS_ARCH)

set(CMAKE_C_COMPILER "${MORVIK_ZIG_WRAPPERS}/cc")
set(CMAKE_CXX_COMPILER "${MORVIK_ZIG_WRAPPERS}/c++")
set(CMAKE_AR "${MORVIK_ZIG_WRAPPERS}/ar" CACHE FILEPATH "" FORCE)
set(CMAKE_RANLIB "${MORVIK_ZIG_WRAPPERS}/ranlib" CACHE FILEPATH "" FORCE)
# LLVM's strip keeps an arm64 code signature valid (it signs again), and
# reads Mach-O files, as GNU strip does not.
find_program(CMAKE_STRIP NAMES llvm-strip-14 llvm-strip)
find_program(CMAKE_NM NAMES llvm-nm-14 llvm-nm)
find_program(CMAKE_OBJDUMP NAMES llvm-objdump-14 llvm-objdump)
if(NOT CMAKE_STRIP)
  message(FATAL_ERROR "llvm-strip was not found (apt-get install llvm-14)")
endif()
# Zig's linker takes the current version but writes 1.0.0 as the
# compatibility version whatever it is given; the build sets that field
# itself after linking (see CMakeLists.txt).
set(MORVIK_ZIG_LINKER ON)

set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
