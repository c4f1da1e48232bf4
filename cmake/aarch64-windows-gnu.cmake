# Windows on ARM (arm64), with zig (cmake/zig.cmake): zig's mingw-w64 C
# library and LLVM's libc++, linked by zig's own lld.
set(CMAKE_SYSTEM_NAME Windows)
# aarch64 as on Linux: the build treats both alike (libpng's NEON code).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(PNGZUX_ZIG_TARGET aarch64-windows-gnu)
include(${CMAKE_CURRENT_LIST_DIR}/zig.cmake)
set(CMAKE_RC_COMPILER /usr/bin/llvm-rc-14)
set(PNGZUX_TARGET windows-arm64)
set(PNGZUX_PACKAGE_FOLDER "Windows arm64")
