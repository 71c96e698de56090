# Creates the private Wine prefix of the Windows tests once (about ten
# seconds), so that the tests that run in parallel find it ready instead of
# racing to create it. Wine itself updates an existing prefix when Wine
# changes, so an existing one is left alone.
#
#   cmake -DWINE=<wine64> -DWINESERVER=<wineserver> -P wine_prefix.cmake
# with WINEPREFIX set in the environment.
cmake_minimum_required(VERSION 3.20)

if("$ENV{WINEPREFIX}" STREQUAL "")
  message(FATAL_ERROR "WINEPREFIX is not set")
endif()
if(EXISTS "$ENV{WINEPREFIX}/system.reg")
  message(STATUS "Wine prefix $ENV{WINEPREFIX} is ready")
  return()
endif()
execute_process(COMMAND "${WINE}" wineboot --init
                RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "wineboot --init failed (${rc}):\n${out}${err}")
endif()
if(WINESERVER)
  # wineboot returns before the server has written the prefix out.
  execute_process(COMMAND "${WINESERVER}" -w)
endif()
if(NOT EXISTS "$ENV{WINEPREFIX}/system.reg")
  message(FATAL_ERROR "wineboot did not create $ENV{WINEPREFIX}:\n${out}${err}")
endif()
message(STATUS "created Wine prefix $ENV{WINEPREFIX}")
