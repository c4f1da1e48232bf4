# macOS on Apple silicon, with zig (cmake/zig.cmake), from the lowest macOS zig
# builds for (PNGZUX_MACOS_MINIMUM there).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR arm64)
set(PNGZUX_ZIG_TARGET aarch64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
set(PNGZUX_TARGET macos-arm64)
set(PNGZUX_PACKAGE_FOLDER "Mac arm64")
