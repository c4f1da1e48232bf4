# 64-bit ARM Linux. Debian's clang with Debian's cross C and C++ libraries
# (libc6-dev-arm64-cross, libstdc++-12-dev-arm64-cross) and binutils:
# Debian's gcc cross compilers cannot be installed beside g++-multilib, which
# the i386 build needs. Multiarch arm64 packages; tests under qemu-user.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(triple aarch64-linux-gnu)
set(CMAKE_C_COMPILER clang)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_C_COMPILER_TARGET ${triple})
set(CMAKE_CXX_COMPILER_TARGET ${triple})
set(CMAKE_LIBRARY_ARCHITECTURE ${triple})
set(CMAKE_AR /usr/bin/${triple}-ar CACHE FILEPATH "")
set(CMAKE_RANLIB /usr/bin/${triple}-ranlib CACHE FILEPATH "")
set(CMAKE_STRIP /usr/bin/${triple}-strip CACHE FILEPATH "")
# The multiarch root, not the cross sysroot: the stand-in's libraries come
# from multiarch packages, and their C library must be the one its ld.so
# belongs to (a newer libc under the cross ld.so hangs in pthread_create).
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(PNGZUX_TARGET linux-arm64)
set(PNGZUX_PACKAGE_FOLDER "Linux arm64")
