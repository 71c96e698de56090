# Checks that a Windows DLL imports only DLLs that every Windows system has,
# i.e. that the C++ runtime, libgcc and winpthread are linked in statically
# rather than needed as libstdc++-6.dll, libgcc_s_seh-1.dll or
# libwinpthread-1.dll beside it.
#
#   cmake -DLIBRARY=<dll> -DOBJDUMP=<objdump> -P dll_imports_check.cmake
cmake_minimum_required(VERSION 3.20)

foreach(var LIBRARY OBJDUMP)
  if(NOT DEFINED ${var} OR "${${var}}" STREQUAL "")
    message(FATAL_ERROR "${var} is not set")
  endif()
endforeach()

execute_process(COMMAND "${OBJDUMP}" -p "${LIBRARY}"
                RESULT_VARIABLE rc OUTPUT_VARIABLE dump ERROR_VARIABLE err)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} -p ${LIBRARY} failed (${rc}): ${err}")
endif()
string(REGEX MATCHALL "DLL Name: [^\n]+" lines "${dump}")
set(imports "")
set(foreign "")
foreach(line IN LISTS lines)
  string(REGEX REPLACE "^DLL Name: *" "" name "${line}")
  string(STRIP "${name}" name)
  list(APPEND imports "${name}")
  string(TOLOWER "${name}" lower)
  # The Windows system DLLs: the kernel, the C runtimes Windows ships
  # (msvcrt, the universal CRT and its api-ms-win-crt-* forwarders) and the
  # core system libraries.
  if(NOT lower MATCHES "^(kernel32|ntdll|msvcrt|ucrtbase|advapi32|user32|bcrypt|ws2_32|shell32|ole32)\\.dll$"
     AND NOT lower MATCHES "^api-ms-win-[a-z0-9-]+\\.dll$")
    list(APPEND foreign "${name}")
  endif()
endforeach()
if(NOT imports)
  message(FATAL_ERROR "${LIBRARY}: no import table found")
endif()
if(foreign)
  message(FATAL_ERROR "${LIBRARY} needs DLLs that Windows does not ship: ${foreign} "
                      "(all imports: ${imports})")
endif()
message(STATUS "${LIBRARY} imports only system DLLs: ${imports}")
