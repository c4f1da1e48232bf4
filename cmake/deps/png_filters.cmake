# libpng's SSE filter code on x86, which libpng leaves out unless asked: built
# once for SSE2 and once more, under other names, for SSE4.1 (its Paeth then
# uses SSE4.1's blend and SSSE3's abs). png_filter_select.c takes the place
# of intel/intel_init.c and chooses between them by processor at run time.
if(NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64|amd64|i[3-6]86|x86)$")
  return()
endif()
set(sse_source "${PNG_DIR}/intel/filter_sse2_intrinsics.c")
target_compile_definitions(png16 PRIVATE PNG_INTEL_SSE_OPT=1 PNG_INTEL_SSE_IMPLEMENTATION=1)
target_sources(png16 PRIVATE "${sse_source}" "${CMAKE_CURRENT_SOURCE_DIR}/png_filter_select.c")
# 32-bit x86 compilers assume no SSE2; the selection checks for it.
set_source_files_properties("${sse_source}" PROPERTIES COMPILE_OPTIONS -msse2)

add_library(png_filters_sse41 OBJECT "${sse_source}")
target_include_directories(png_filters_sse41 PRIVATE "${PNG_DIR}" "${CMAKE_CURRENT_BINARY_DIR}" "${ZLIB_DIR}")
target_compile_options(png_filters_sse41 PRIVATE -msse4.1)
set(renamed PNG_INTEL_SSE_OPT=1 PNG_INTEL_SSE_IMPLEMENTATION=3)
foreach(filter sub3 sub4 avg3 avg4 paeth3 paeth4)
  list(APPEND renamed png_read_filter_row_${filter}_sse2=png_read_filter_row_${filter}_sse41)
endforeach()
target_compile_definitions(png_filters_sse41 PRIVATE ${renamed})
target_sources(png16 PRIVATE $<TARGET_OBJECTS:png_filters_sse41>)
