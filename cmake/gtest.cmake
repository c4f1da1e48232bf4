# GoogleTest: the target's installed package where there is one (Debian's
# libgtest-dev, native or multiarch), else built from Debian's googletest
# sources (Windows targets have no package).
find_package(GTest CONFIG QUIET)
if(NOT GTest_FOUND)
  set(googletest_source /usr/src/googletest)
  if(NOT EXISTS "${googletest_source}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest: neither a package for this target nor ${googletest_source}")
  endif()
  set(gtest_force_shared_crt ON CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  add_subdirectory("${googletest_source}" "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)
    add_library(GTest::gtest ALIAS gtest)
    add_library(GTest::gtest_main ALIAS gtest_main)
  endif()
endif()
include(GoogleTest)
