# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain, POSIX thread model
# (std::thread and std::mutex need it). The programs run here under Wine.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(mingw_triplet x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${mingw_triplet}-gcc-posix)
set(CMAKE_CXX_COMPILER ${mingw_triplet}-g++-posix)
set(CMAKE_RC_COMPILER ${mingw_triplet}-windres)

# Libraries and headers come from the mingw sysroot only, never from the Linux system.
set(CMAKE_FIND_ROOT_PATH /usr/${mingw_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

find_program(TALLISK_WINE wine REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR ${TALLISK_WINE})

# Windows 10 is the oldest system served (Asio picks its socket API by it); Windows names
# resolve to their wide, Unicode forms.
set(CMAKE_C_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE")
set(CMAKE_CXX_FLAGS_INIT "-D_WIN32_WINNT=0x0A00 -DWINVER=0x0A00 -DUNICODE -D_UNICODE")
# Every program, the tests too, carries its C++ runtime and winpthread inside: a plain copy
# of the exe must run without mingw's DLLs beside it.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Boost and RapidJSON are header-only and the same for both systems, but /usr/include also
# holds glibc's headers, which must never reach this compiler. A directory holding only
# links to those two libraries stands in for it.
set(tallisk_host_headers ${CMAKE_BINARY_DIR}/host-headers)
foreach(library boost rapidjson)
  if(EXISTS /usr/include/${library} AND NOT EXISTS ${tallisk_host_headers}/${library})
    file(MAKE_DIRECTORY ${tallisk_host_headers})
    file(CREATE_LINK /usr/include/${library} ${tallisk_host_headers}/${library} SYMBOLIC)
  endif()
endforeach()
set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${tallisk_host_headers})
set(Boost_NO_BOOST_CMAKE ON)
set(Boost_INCLUDE_DIR ${tallisk_host_headers} CACHE PATH "Boost headers for the Windows build")
