# Installs a build tree into a scratch prefix and builds a program against
# it twice: with find_package(morvik) (install_consumer/) and with the flags
# of pkg-config's morvik.pc. Both must cut a sentence with the installed
# dictionary.
#
#   cmake -DBUILD_DIR=<build tree> -DC_COMPILER=<cc> -DWORK_DIR=<dir>
#         [-DPKG_CONFIG=<pkg-config>] [-DTOOLCHAIN_FILE=<file> -DLAUNCHER=<emulator>]
#         -P install_check.cmake
# A cross build gives its toolchain file, with which the consumer is
# configured, and the emulator that runs the programs built.
cmake_minimum_required(VERSION 3.20)

foreach(var BUILD_DIR C_COMPILER WORK_DIR)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()
set(prefix "${WORK_DIR}/prefix")
set(expected "我 / 来到 / 北京 / 清华大学")

function(run what)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "${what} failed (${rc}):\n${out}${err}")
  endif()
  set(out "${out}" PARENT_SCOPE)
endfunction()

set(launcher "")
set(toolchain_options "")
if(TOOLCHAIN_FILE)
  # A cross toolchain looks for packages below the target's root only: the
  # package is named directly.
  set(toolchain_options "-DCMAKE_TOOLCHAIN_FILE=${TOOLCHAIN_FILE}"
                        "-Dmorvik_DIR=${prefix}/lib/cmake/morvik")
endif()
if(LAUNCHER)
  set(launcher "${LAUNCHER}")
endif()

function(expect_cut what program)
  run("${what}" ${launcher} "${program}" "${prefix}/share/morvik/dict.txt")
  string(STRIP "${out}" out)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${what}: printed '${out}', expected '${expected}'")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
foreach(file IN ITEMS include/morvik.h share/morvik/dict.txt)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "cmake --install did not install ${file}")
  endif()
endforeach()

# find_package(morvik)
get_filename_component(consumer_source "${CMAKE_CURRENT_LIST_DIR}/install_consumer" ABSOLUTE)
run("configuring the find_package consumer"
    "${CMAKE_COMMAND}" -S "${consumer_source}" -B "${WORK_DIR}/consumer"
    -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_PREFIX_PATH=${prefix}" ${toolchain_options})
run("building the find_package consumer" "${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer")
expect_cut("the find_package consumer" "${WORK_DIR}/consumer/consumer")

# pkg-config
if(NOT PKG_CONFIG)
  message(STATUS "pkg-config not found: morvik.pc is installed but not tried")
  return()
endif()
file(GLOB_RECURSE pc_files "${prefix}/*/morvik.pc")
list(LENGTH pc_files pc_count)
if(NOT pc_count EQUAL 1)
  message(FATAL_ERROR "expected one installed morvik.pc, found: ${pc_files}")
endif()
get_filename_component(pc_dir "${pc_files}" DIRECTORY)
set(ENV{PKG_CONFIG_PATH} "${pc_dir}")
run("pkg-config --cflags --libs morvik" "${PKG_CONFIG}" --cflags --libs morvik)
separate_arguments(flags UNIX_COMMAND "${out}")
run("pkg-config --variable=libdir morvik" "${PKG_CONFIG}" --variable=libdir morvik)
string(STRIP "${out}" libdir)
run("compiling with the flags of morvik.pc"
    "${C_COMPILER}" -std=c99 "${consumer_source}/consumer.c" ${flags}
    "-Wl,-rpath,${libdir}" -o "${WORK_DIR}/pc_consumer")
expect_cut("the pkg-config consumer" "${WORK_DIR}/pc_consumer")
message(STATUS "installed package works through find_package and pkg-config")
