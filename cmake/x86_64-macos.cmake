# macOS on Intel, with zig (cmake/zig.cmake), from the lowest macOS zig
# builds for (PNGZUX_MACOS_MINIMUM there).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PNGZUX_ZIG_TARGET x86_64-macos)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
set(PNGZUX_TARGET macos-x86_64)
set(PNGZUX_PACKAGE_FOLDER "Mac x86-64")
