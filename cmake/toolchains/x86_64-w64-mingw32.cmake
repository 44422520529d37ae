# 64-bit Windows with MinGW-w64 (Debian: g++-mingw-w64-x86-64):
#
#   cmake -S . -B build/windows -G Ninja \
#     --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake
#
# The posix-threads flavour of the compiler, whose standard library has
# std::thread (the tests start threads). Every program and the DLL link the
# compiler's runtime libraries statically, so that they need only the DLLs
# every Windows has. Where Wine is installed, ctest runs the test programs
# under it.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(BLOCKDSP_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${BLOCKDSP_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${BLOCKDSP_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${BLOCKDSP_MINGW_TRIPLE}-windres)

# Headers and libraries come from the MinGW-w64 tree only; programs that run
# during the build come from the build machine.
set(CMAKE_FIND_ROOT_PATH /usr/${BLOCKDSP_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# pkg-config, too, looks only at the MinGW-w64 tree's packages: the build
# machine's (libsndfile's, say) are for Linux.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/${BLOCKDSP_MINGW_TRIPLE}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")

find_program(BLOCKDSP_WINE NAMES wine64 wine)
if(BLOCKDSP_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR "${BLOCKDSP_WINE}")
endif()

# The test programs list their tests when ctest starts rather than when they
# are linked: building needs no Wine, and one slow Wine start-up (a new
# prefix) cannot fail the build.
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
