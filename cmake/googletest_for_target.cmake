# GoogleTest for a cross build: no build of it is packaged for the target system, so
# Debian's own sources (package googletest) are built with the cross compiler, under the
# names that find_package(GTest) gives.
set(googletest_source /usr/src/googletest CACHE PATH "GoogleTest sources to build for the target")
if(NOT EXISTS ${googletest_source}/CMakeLists.txt)
  message(FATAL_ERROR "No GoogleTest sources at ${googletest_source}: install Debian's googletest")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${googletest_source} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
foreach(library gtest gtest_main gmock gmock_main)
  if(NOT TARGET GTest::${library})
    add_library(GTest::${library} ALIAS ${library})
  endif()
endforeach()
