# macOS on Apple silicon, with zig (cmake/zig.cmake); the lowest macOS that
# zig 0.11 builds C++ for is 11.0 (its libc headers and libSystem stubs
# begin there), which is also the first macOS on arm64.
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(PNGZUX_MACOS_MINIMUM 11.0)
set(PNGZUX_ZIG_TARGET aarch64-macos.${PNGZUX_MACOS_MINIMUM})
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
set(PNGZUX_TARGET macos-arm64)
set(PNGZUX_PACKAGE_FOLDER "Mac arm64")
