# macOS on Intel, with zig (cmake/zig.cmake), from macOS 11.0 (the lowest
# zig 0.11 builds C++ for).
set(CMAKE_SYSTEM_NAME Darwin)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(PNGZUX_MACOS_MINIMUM 11.0)
set(PNGZUX_ZIG_TARGET x86_64-macos.${PNGZUX_MACOS_MINIMUM})
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
set(PNGZUX_TARGET macos-x86_64)
set(PNGZUX_PACKAGE_FOLDER "Mac x86-64")
