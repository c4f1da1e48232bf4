# How the plugin library links on each platform: self-contained (the C++
# runtime and libgcc inside it, so a host needs nothing beside the C
# library) and exporting REALPluginMain alone.
# PNGZUX_RUNTIME_COMPONENTS: the toolchain's libraries linked in this way,
# by their identifiers in THIRD-PARTY-NOTICES.md.
if(PNGZUX_ZIG_DIR)
  # The zig targets (macOS, Windows on ARM): scripts/zig-link.sh.
  if(WIN32)
    set(PNGZUX_RUNTIME_COMPONENTS libc++ libc++abi libunwind compiler-rt mingw-w64-crt)
  else()
    set(PNGZUX_RUNTIME_COMPONENTS libc++ libc++abi compiler-rt)
  endif()
  set(CMAKE_CXX_CREATE_SHARED_LIBRARY
      "bash ${CMAKE_SOURCE_DIR}/scripts/zig-link.sh ${PNGZUX_ZIG_DIR} ${PNGZUX_ZIG_TARGET} <TARGET> <OBJECTS> <LINK_LIBRARIES>")
elseif(APPLE)
  # A native Mac build (Apple's clang and ld, the Mac workflow): for its
  # tests only, not shipped, so the system's libc++ stays shared; the
  # libraries shipped are the zig builds above.
  target_link_options(PNGZUX PRIVATE -Wl,-exported_symbol,_REALPluginMain -Wl,-undefined,error)
elseif(WIN32)
  set(PNGZUX_RUNTIME_COMPONENTS libstdc++ libgcc winpthreads mingw-w64-crt)
  # -static also takes winpthread, which mingw's POSIX threads would import.
  # REALPluginMain is marked dllexport; nothing else may be exported.
  target_link_options(PNGZUX PRIVATE -static -static-libgcc -static-libstdc++
                      -Wl,--exclude-all-symbols -Wl,--no-undefined)
else()
  target_link_options(PNGZUX PRIVATE -Wl,--version-script=${CMAKE_SOURCE_DIR}/src/plugin/exports.map
                      -Wl,--no-undefined -Wl,--exclude-libs,ALL)
  if(NOT PNGZUX_SANITIZE AND NOT PNGZUX_TSAN)
    set(PNGZUX_RUNTIME_COMPONENTS libstdc++ libgcc)
    # The sanitizers bring their own shared runtimes; only plain builds ship.
    target_link_options(PNGZUX PRIVATE -static-libstdc++ -static-libgcc)
  endif()
endif()
