# libpng, zlib and ISA-L for the plugin and everything built with it: the
# pinned Debian sources built for this target by scripts/build-deps.sh
# (cached), or, with PNGZUX_SYSTEM_LIBS, the system's shared libraries
# (without ISA-L). PNGZUX_INFLATE_LIBS is ISA-L where this target has it
# (cmake/deps/isal.cmake says where), and nothing elsewhere.
set(PNGZUX_INFLATE_LIBS "")
option(PNGZUX_SYSTEM_LIBS "Use the system's libpng and zlib instead of the pinned static builds" OFF)
if(NOT PNGZUX_TARGET)
  set(PNGZUX_TARGET "${CMAKE_SYSTEM_NAME}-${CMAKE_SYSTEM_PROCESSOR}")
  string(TOLOWER "${PNGZUX_TARGET}" PNGZUX_TARGET)
endif()

if(PNGZUX_SYSTEM_LIBS)
  find_package(PNG REQUIRED)
  find_package(ZLIB REQUIRED)
  return()
endif()

execute_process(
  COMMAND bash "${CMAKE_SOURCE_DIR}/scripts/build-deps.sh" "${PNGZUX_TARGET}" "${CMAKE_TOOLCHAIN_FILE}"
  OUTPUT_VARIABLE PNGZUX_DEPS_PREFIX OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE deps_result)
if(NOT deps_result EQUAL 0)
  message(FATAL_ERROR "libpng and zlib could not be built for ${PNGZUX_TARGET} (see above)")
endif()
message(STATUS "libpng and zlib: ${PNGZUX_DEPS_PREFIX}")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             "${CMAKE_SOURCE_DIR}/cmake/pins.env" "${CMAKE_SOURCE_DIR}/cmake/deps/CMakeLists.txt")

add_library(ZLIB::ZLIB STATIC IMPORTED)
set_target_properties(ZLIB::ZLIB PROPERTIES
  IMPORTED_LOCATION "${PNGZUX_DEPS_PREFIX}/lib/libz.a"
  INTERFACE_INCLUDE_DIRECTORIES "${PNGZUX_DEPS_PREFIX}/include")
add_library(PNG::PNG STATIC IMPORTED)
set_target_properties(PNG::PNG PROPERTIES
  IMPORTED_LOCATION "${PNGZUX_DEPS_PREFIX}/lib/libpng16.a"
  INTERFACE_INCLUDE_DIRECTORIES "${PNGZUX_DEPS_PREFIX}/include"
  INTERFACE_LINK_LIBRARIES "ZLIB::ZLIB;$<$<NOT:$<PLATFORM_ID:Windows>>:m>")
if(EXISTS "${PNGZUX_DEPS_PREFIX}/lib/libisal.a")
  add_library(ISAL::ISAL STATIC IMPORTED)
  set_target_properties(ISAL::ISAL PROPERTIES
    IMPORTED_LOCATION "${PNGZUX_DEPS_PREFIX}/lib/libisal.a"
    INTERFACE_INCLUDE_DIRECTORIES "${PNGZUX_DEPS_PREFIX}/include/isal"
    INTERFACE_COMPILE_DEFINITIONS PNGZUX_HAVE_ISAL=1)
  set(PNGZUX_INFLATE_LIBS ISAL::ISAL)
endif()
message(STATUS "inflate on the second thread: ${PNGZUX_INFLATE_LIBS}")
