# Where the stand-in's pictures come from. Linux: the real libgd and cairo
# (their headers here; the libraries are loaded at run time, and the
# stand-in's own tests link cairo). Windows: no libgd or cairo for the
# target, so console pictures are libgd's struct declared from gd.h (Debian's
# libgd-dev, plain C declarations read with the target's own C headers
# first), and desktop pictures are kind 14 buffers.
if(WIN32)
  set(GD_INCLUDE_DIR /usr/include)
  if(NOT EXISTS ${GD_INCLUDE_DIR}/gd.h)
    message(FATAL_ERROR "gd.h not found: install libgd-dev")
  endif()
  set(CAIRO_INCLUDE_DIR "")
  set(CAIRO_LIBRARY "")
  function(pngzux_standin_pictures target)
    # After the target's own headers, so that gd.h's <stdio.h> is mingw's.
    target_compile_options(${target} PRIVATE -idirafter ${GD_INCLUDE_DIR})
  endfunction()
else()
  find_path(GD_INCLUDE_DIR gd.h REQUIRED)
  find_path(CAIRO_INCLUDE_DIR cairo.h PATH_SUFFIXES cairo REQUIRED)
  find_library(CAIRO_LIBRARY cairo REQUIRED)
  function(pngzux_standin_pictures target)
    target_include_directories(${target} PRIVATE ${GD_INCLUDE_DIR} ${CAIRO_INCLUDE_DIR})
  endfunction()
endif()
