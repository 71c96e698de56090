# The unit tests of a cross build whose programs the emulator runs
# (CMAKE_CROSSCOMPILING_EMULATOR, e.g. QEMU for cmake/aarch64-linux-gnu.cmake).
# Included from the top-level CMakeLists.txt when MORVIK_EMULATED_TESTS is ON
# (cmake/test_frameworks.cmake decides). Defines:
#
#   GTest::gtest, GTest::gtest_main   GoogleTest built for the target from
#                                     MORVIK_GOOGLETEST_SOURCE_DIR (the
#                                     host's libgtest is of no use there)
#   MORVIK_TARGET_LAUNCHER            a program that runs a target program
#                                     under the emulator: test scripts put it
#                                     before the programs they start, where
#                                     CTest does not put the emulator itself

# The build's own flags (warnings, no fused multiply-adds) apply to
# GoogleTest too; only its install rules and GoogleMock are left out.
set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
set(INSTALL_GTEST OFF)
set(gtest_force_shared_crt OFF)
add_subdirectory(${MORVIK_GOOGLETEST_SOURCE_DIR}/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
unset(CMAKE_POLICY_DEFAULT_CMP0077)
# GCC 12 sees an overlapping copy in GoogleTest's own string code that
# cannot happen (its -Wrestrict false positive); the warning is not ours.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  target_compile_options(gtest PRIVATE -Wno-restrict)
endif()
# GoogleTest names its targets GTest::gtest and GTest::gtest_main itself,
# as find_package(GTest) does; older releases did not.
foreach(name gtest gtest_main)
  if(NOT TARGET GTest::${name})
    add_library(GTest::${name} ALIAS ${name})
  endif()
endforeach()

set(MORVIK_TARGET_LAUNCHER ${CMAKE_BINARY_DIR}/run-on-target)
set(launcher_command "")
foreach(word IN LISTS CMAKE_CROSSCOMPILING_EMULATOR)
  string(REPLACE "'" "'\\''" word "${word}")
  string(APPEND launcher_command "'${word}' ")
endforeach()
file(WRITE ${MORVIK_TARGET_LAUNCHER}
  "#!/bin/sh\n# Runs a program of this build under the emulator.\nexec ${launcher_command}\"$@\"\n")
file(CHMOD ${MORVIK_TARGET_LAUNCHER} PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
