# What the zig targets share (aarch64-macos.cmake, x86_64-macos.cmake,
# aarch64-windows-gnu.cmake): zig's cc and c++ as the compilers, the pinned
# zig from npm (installed into the cache by scripts/setup.sh --zig the
# first time a build needs it), llvm-14's archiver. Their libraries are built
# and checked here (scripts/check-library.sh) but cannot run here: no tests.
# Before including this file a target sets CMAKE_SYSTEM_NAME and
# PNGZUX_ZIG_TARGET (zig's target triple).
#
# The lowest macOS the libraries load on: the lowest zig 0.11 builds C++
# for (its libc headers and libSystem stubs begin at macOS 11), which is also
# the first macOS on arm64. scripts/check-library.sh reads it from here.
set(PNGZUX_MACOS_MINIMUM 11.0)
if(CMAKE_SYSTEM_NAME STREQUAL Darwin)
  string(APPEND PNGZUX_ZIG_TARGET ".${PNGZUX_MACOS_MINIMUM}")
endif()
execute_process(
  COMMAND bash "${CMAKE_CURRENT_LIST_DIR}/../scripts/setup.sh" --zig
  OUTPUT_VARIABLE PNGZUX_ZIG_DIR OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE zig_result)
if(NOT zig_result EQUAL 0 OR NOT EXISTS "${PNGZUX_ZIG_DIR}/zig")
  message(FATAL_ERROR "zig could not be installed (scripts/setup.sh --zig, see above)")
endif()
set(CMAKE_C_COMPILER "${PNGZUX_ZIG_DIR}/zig-cc")
set(CMAKE_CXX_COMPILER "${PNGZUX_ZIG_DIR}/zig-c++")
set(CMAKE_C_COMPILER_TARGET ${PNGZUX_ZIG_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${PNGZUX_ZIG_TARGET})
set(CMAKE_AR /usr/bin/llvm-ar-14 CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/llvm-ranlib-14 CACHE FILEPATH "")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Nothing of the build machine's may be found for these targets.
set(CMAKE_FIND_ROOT_PATH "${PNGZUX_ZIG_DIR}/lib")
set(PNGZUX_BUILD_ONLY ON)
