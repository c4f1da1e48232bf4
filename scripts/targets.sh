# The targets the package holds: name, build folder, toolchain file (none:
# the native compiler). The package folder of each is set in its toolchain
# file (cmake/*.cmake); scripts/test.sh and scripts/package.sh read this list.
PNGZUX_TARGETS=(
  "x86_64 build-x86_64 -"
  "i386 build-i386 cmake/i386.cmake"
  "arm64 build-arm64 cmake/aarch64.cmake"
  "armhf build-armhf cmake/armhf.cmake"
  "win64 build-win64 cmake/mingw64.cmake"
  "win32 build-win32 cmake/mingw32.cmake"
)
