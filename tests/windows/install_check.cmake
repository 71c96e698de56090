# Installs a build tree into a scratch prefix and builds a program against
# it twice: with find_package(morvik) (install_consumer/) and with the flags
# of pkg-config's morvik.pc. Both must cut a sentence with the installed
# dictionary, found through the dictionary directory that each one gives.
# On ELF systems the library is installed under its SONAME. The installed
# tool, when built, must find its own share/morvik, also in a copy of the
# tree moved elsewhere, and never the source tree it was built from; its
# manual page is installed where man finds it. The PHP package of the
# source tree, given the installed library, takes the installed dict.mvk.
#
#   cmake -DBUILD_DIR=<build tree> -DC_COMPILER=<cc> -DWORK_DIR=<dir> -DVERSION=<x.y.z>
#         [-DPKG_CONFIG=<pkg-config>] [-DTOOLCHAIN_FILE=<file> -DLAUNCHER=<emulator>]
#         [-DSOURCE_DIR=<source tree>] [-DMAN=<man>] [-DPHP=<php>] -P install_check.cmake
# A cross build gives its toolchain file, with which the consumer is
# configured, and the emulator that runs the programs built.
cmake_minimum_required(VERSION 3.20)

foreach(var BUILD_DIR C_COMPILER WORK_DIR VERSION)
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
  run("${what}" ${launcher} "${program}")
  string(STRIP "${out}" out)
  if(NOT out STREQUAL expected)
    message(FATAL_ERROR "${what}: printed '${out}', expected '${expected}'")
  endif()
endfunction()

file(REMOVE_RECURSE "${WORK_DIR}")
run("cmake --install" "${CMAKE_COMMAND}" --install "${BUILD_DIR}" --prefix "${prefix}")
set(installed include/morvik.h share/morvik/dict.txt)
if(EXISTS "${BUILD_DIR}/dict.mvk")
  list(APPEND installed share/morvik/dict.mvk)
endif()
foreach(file IN LISTS installed)
  if(NOT EXISTS "${prefix}/${file}")
    message(FATAL_ERROR "cmake --install did not install ${file}")
  endif()
endforeach()

# ELF: the file of the full version, the SONAME link that programs record,
# and the link that the linker's -lmorvik_php takes.
string(REGEX MATCH "^([0-9]+)\\.(.*)$" matched "${VERSION}")
set(soname "libmorvik_php.so.${CMAKE_MATCH_1}")
set(real_name "libmorvik_php.so.${VERSION}")
set(elf_library OFF)
if(EXISTS "${prefix}/lib/libmorvik_php.so" OR EXISTS "${prefix}/lib/${soname}")
  set(elf_library ON)
  foreach(link_and_target IN ITEMS "libmorvik_php.so>${soname}" "${soname}>${real_name}")
    string(REPLACE ">" ";" pair "${link_and_target}")
    list(GET pair 0 link)
    list(GET pair 1 target)
    if(NOT IS_SYMLINK "${prefix}/lib/${link}")
      message(FATAL_ERROR "lib/${link} is not installed as a link to ${target}")
    endif()
    file(READ_SYMLINK "${prefix}/lib/${link}" points_to)
    if(NOT points_to STREQUAL target)
      message(FATAL_ERROR "lib/${link} links to ${points_to}, expected ${target}")
    endif()
  endforeach()
  if(IS_SYMLINK "${prefix}/lib/${real_name}" OR NOT EXISTS "${prefix}/lib/${real_name}")
    message(FATAL_ERROR "lib/${real_name} is not installed as a file")
  endif()
  file(STRINGS "${prefix}/lib/${real_name}" recorded REGEX "^libmorvik_php\\.so")
  if(NOT soname IN_LIST recorded)
    message(FATAL_ERROR "lib/${real_name} does not carry the SONAME ${soname} (found: ${recorded})")
  endif()
endif()

# find_package(morvik)
get_filename_component(consumer_source "${CMAKE_CURRENT_LIST_DIR}/install_consumer" ABSOLUTE)
run("configuring the find_package consumer"
    "${CMAKE_COMMAND}" -S "${consumer_source}" -B "${WORK_DIR}/consumer"
    -DCMAKE_C_COMPILER=${C_COMPILER} "-DCMAKE_PREFIX_PATH=${prefix}" ${toolchain_options})
run("building the find_package consumer" "${CMAKE_COMMAND}" --build "${WORK_DIR}/consumer")
expect_cut("the find_package consumer" "${WORK_DIR}/consumer/consumer")
if(elf_library)
  file(STRINGS "${WORK_DIR}/consumer/consumer" needed REGEX "^libmorvik_php\\.so")
  if(NOT soname IN_LIST needed)
    message(FATAL_ERROR "the consumer needs '${needed}', expected the SONAME ${soname}")
  endif()
endif()

# The installed tool: its own share/morvik, wherever the tree is, and
# nothing of the source tree, which a user's machine does not have.
function(run_tool what tree)
  file(WRITE "${WORK_DIR}/tool_input.txt" "我来到北京清华大学\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=MORVIK_DICT ${launcher} "${tree}/bin/morvik" ${ARGN}
    INPUT_FILE "${WORK_DIR}/tool_input.txt"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  string(STRIP "${out}" out)
  set(rc "${rc}" PARENT_SCOPE)
  set(out "${out}" PARENT_SCOPE)
  set(err "${err}" PARENT_SCOPE)
endfunction()
if(EXISTS "${prefix}/bin/morvik")
  foreach(file IN ITEMS share/man/man1/morvik.1 share/bash-completion/completions/morvik)
    if(NOT EXISTS "${prefix}/${file}")
      message(FATAL_ERROR "cmake --install did not install ${file} with the tool")
    endif()
  endforeach()
  if(MAN)
    # man looks in the share/man beside each bin/ on PATH.
    execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=MANPATH "PATH=${prefix}/bin:$ENV{PATH}"
                            "${MAN}" -w morvik
      RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT rc EQUAL 0 OR NOT out STREQUAL "${prefix}/share/man/man1/morvik.1")
      message(FATAL_ERROR "man -w morvik with ${prefix}/bin on PATH gave (${rc}) '${out}'${err}")
    endif()
  endif()
  run_tool("the installed tool" "${prefix}" cut)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL expected)
    message(FATAL_ERROR "the installed tool (${rc}) printed '${out}', expected '${expected}':\n${err}")
  endif()
  set(moved "${WORK_DIR}/moved")
  file(COPY "${prefix}/" DESTINATION "${moved}")
  file(REMOVE "${moved}/share/morvik/dict.txt" "${moved}/share/morvik/dict.mvk")
  run_tool("the moved tool without a dictionary" "${moved}" cut)
  string(FIND "${err}" "${moved}/share/morvik/dict" named_own)
  if(rc EQUAL 0 OR named_own EQUAL -1)
    message(FATAL_ERROR "the moved tool without a dictionary exited with ${rc} and did not name "
                        "${moved}/share/morvik: printed '${out}'\n${err}")
  endif()
  string(FIND "${err}" "${SOURCE_DIR}/data/" named_source)
  if(SOURCE_DIR AND NOT named_source EQUAL -1)
    message(FATAL_ERROR "the moved tool looked in the source tree ${SOURCE_DIR}:\n${err}")
  endif()
  # A dictionary of its own, that cuts otherwise than the default one.
  file(WRITE "${moved}/share/morvik/dict.txt" "来到北京清华大学 1000\n")
  run_tool("the moved tool" "${moved}" cut --no-hmm)
  if(NOT rc EQUAL 0 OR NOT out STREQUAL "我 / 来到北京清华大学")
    message(FATAL_ERROR "the moved tool (${rc}) printed '${out}', not the cut of its own share/morvik/dict.txt:\n${err}")
  endif()
endif()

# The PHP package given the installed library: the compiled dictionary of
# the same tree, as the tool takes it.
if(PHP AND SOURCE_DIR AND EXISTS "${prefix}/share/morvik/dict.mvk" AND EXISTS "${prefix}/lib/libmorvik_php.so")
  file(WRITE "${WORK_DIR}/default_dictionary.php"
    "<?php\nspl_autoload_register(static fn (string $c) => require '${SOURCE_DIR}/php/src/'"
    " . substr($c, strlen('Morvik\\\\')) . '.php');\n"
    "if (!extension_loaded('ffi')) { echo 'no FFI'; exit(0); }\n"
    "echo Morvik\\Segmenter::defaultDictionaryPath(Morvik\\Library::load('${prefix}/lib/libmorvik_php.so'));\n")
  execute_process(COMMAND "${CMAKE_COMMAND}" -E env --unset=MORVIK_DICT --unset=MORVIK_LIBRARY
                          "${PHP}" -d ffi.enable=true "${WORK_DIR}/default_dictionary.php"
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  file(REAL_PATH "${prefix}/share/morvik/dict.mvk" installed_compiled)
  if(rc EQUAL 0 AND out STREQUAL "no FFI")
    message(STATUS "PHP has no FFI extension: the PHP package is not tried")
  elseif(NOT rc EQUAL 0 OR NOT out STREQUAL installed_compiled)
    message(FATAL_ERROR "the PHP package with the installed library (${rc}) took '${out}', "
                        "not ${installed_compiled}:\n${err}")
  endif()
endif()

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
run("pkg-config --variable=dictdir morvik" "${PKG_CONFIG}" --variable=dictdir morvik)
string(STRIP "${out}" dictdir)
file(REAL_PATH "${dictdir}" dictdir_real)
file(REAL_PATH "${prefix}/share/morvik" installed_dictdir)
if(NOT dictdir_real STREQUAL installed_dictdir)
  message(FATAL_ERROR "morvik.pc gives dictdir=${dictdir}, not ${installed_dictdir}")
endif()
run("compiling with the flags of morvik.pc"
    "${C_COMPILER}" -std=c99 "${consumer_source}/consumer.c" ${flags}
    "-DMORVIK_CONSUMER_DICT_DIR=\"${dictdir}\"" "-Wl,-rpath,${libdir}" -o "${WORK_DIR}/pc_consumer")
expect_cut("the pkg-config consumer" "${WORK_DIR}/pc_consumer")
message(STATUS "installed package works through find_package and pkg-config")
