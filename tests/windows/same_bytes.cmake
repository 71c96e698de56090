# Requires a file made by a cross build to be the native build's, byte for
# byte: cmake -DHOST_FILE=<file> -DTARGET_FILE=<file> -P same_bytes.cmake
cmake_minimum_required(VERSION 3.20)

foreach(file IN ITEMS "${HOST_FILE}" "${TARGET_FILE}")
  if(NOT EXISTS "${file}")
    message(FATAL_ERROR "${file} does not exist; the native side comes from the native build "
                        "(MORVIK_HOST_BUILD_DIR): build it first, e.g. cmake --build build")
  endif()
endforeach()
execute_process(COMMAND "${CMAKE_COMMAND}" -E compare_files "${HOST_FILE}" "${TARGET_FILE}"
                RESULT_VARIABLE differ)
file(SIZE "${HOST_FILE}" host_size)
file(SIZE "${TARGET_FILE}" target_size)
if(differ)
  file(SHA256 "${HOST_FILE}" host_hash)
  file(SHA256 "${TARGET_FILE}" target_hash)
  message(FATAL_ERROR "${TARGET_FILE} (${target_size} bytes, sha256 ${target_hash}) differs from "
                      "${HOST_FILE} (${host_size} bytes, sha256 ${host_hash})")
endif()
message(STATUS "identical files, ${host_size} bytes")
