# The targets the package holds: name, build folder, toolchain file (-: the
# native compiler), and what is done with it here: "run" (its tests run,
# natively or under an emulator) or "check" (built, its library checked by
# scripts/check-library.sh: there is no Mac or Windows-on-ARM machine here).
# The package folder of each is set in its toolchain file (cmake/*.cmake);
# scripts/test.sh and scripts/package.sh read this list, and the package's
# "Mac Universal" joins the two Mac libraries.
PNGZUX_TARGETS=(
  "x86_64 build-x86_64 - run"
  "i386 build-i386 cmake/i386.cmake run"
  "arm64 build-arm64 cmake/aarch64.cmake run"
  "armhf build-armhf cmake/armhf.cmake run"
  "win64 build-win64 cmake/mingw64.cmake run"
  "win32 build-win32 cmake/mingw32.cmake run"
  "macos-arm64 build-macos-arm64 cmake/aarch64-macos.cmake check"
  "macos-x86_64 build-macos-x86_64 cmake/x86_64-macos.cmake check"
  "win-arm64 build-win-arm64 cmake/aarch64-windows-gnu.cmake check"
)
