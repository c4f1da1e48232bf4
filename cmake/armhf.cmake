# 32-bit ARM Linux, armv7 with hard float as Debian's armhf. Debian's clang
# with Debian's cross C and C++ libraries (libc6-dev-armhf-cross,
# libstdc++-12-dev-armhf-cross) and binutils: Debian's gcc cross compilers
# cannot be installed beside g++-multilib, which the i386 build needs.
# Multiarch armhf packages; tests under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(triple arm-linux-gnueabihf)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard -mthumb")
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard -mthumb")
set(CMAKE_LIBRARY_ARCHITECTURE ${triple})
set(CMAKE_AR /usr/bin/${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${triple}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/${triple}-strip CACHE FILEPATH "")
# The multiarch root, not the cross sysroot (see aarch64.cmake).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-arm -L /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(PNGZUX_TARGET linux-armhf)
set(PNGZUX_PACKAGE_FOLDER "Linux ARM")
