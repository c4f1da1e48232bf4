# Where the stand-in's pictures come from. Linux: the real libgd (linked
# statically) and cairo (loaded at run time; the stand-in's own tests link
# it). Windows: no libgd or cairo for the
# target, so console pictures are libgd's struct declared from gd.h (Debian's
# libgd-dev: plain C declarations), and desktop pictures are kind 14 buffers.
# macOS: the real libgd (Homebrew's, static or not) and, for desktop
# pictures, real CoreGraphics bitmap contexts: the stand-in links
# CoreGraphics and CoreFoundation, so the process has them loaded as a Mac
# host's has (the plugin itself links no framework and finds them there).
if(APPLE)
  find_path(GD_INCLUDE_DIR gd.h REQUIRED)
  find_library(GD_STATIC_LIBRARY NAMES libgd.a gd REQUIRED)
  set(CAIRO_LIBRARY "")
  function(pngzux_standin_pictures target)
    target_include_directories(${target} PRIVATE ${GD_INCLUDE_DIR})
  endfunction()
  set(PNGZUX_STANDIN_FRAMEWORKS "-framework CoreGraphics" "-framework CoreFoundation")
elseif(WIN32)
  # gd.h and the two headers it includes, alone in a folder of their own: the
  # rest of the build machine's /usr/include must stay out of a Windows build.
  set(GD_INCLUDE_DIR ${CMAKE_BINARY_DIR}/libgd-headers)
  foreach(header gd.h gd_io.h gdfx.h)
    if(NOT EXISTS /usr/include/${header})
      message(FATAL_ERROR "/usr/include/${header} not found: install libgd-dev")
    endif()
    configure_file(/usr/include/${header} ${GD_INCLUDE_DIR}/${header} COPYONLY)
  endforeach()
  set(CAIRO_LIBRARY "")
  function(pngzux_standin_pictures target)
    target_include_directories(${target} PRIVATE ${GD_INCLUDE_DIR})
  endfunction()
else()
  find_path(GD_INCLUDE_DIR gd.h REQUIRED)
  find_library(GD_STATIC_LIBRARY libgd.a REQUIRED)
  find_path(CAIRO_INCLUDE_DIR cairo.h PATH_SUFFIXES cairo REQUIRED)
  find_library(CAIRO_LIBRARY cairo REQUIRED)
  function(pngzux_standin_pictures target)
    target_include_directories(${target} PRIVATE ${GD_INCLUDE_DIR} ${CAIRO_INCLUDE_DIR})
  endfunction()
endif()
