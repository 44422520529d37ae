# Cross build for 64-bit ARM Linux with Debian's cross compiler
# (g++-aarch64-linux-gnu), for example:
#
#   cmake -S . -B build/aarch64 -G Ninja \
#     -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
#
# Libraries are looked for in the target's root only, so a tool whose
# dependency exists only for the build machine (libsndfile for
# blockdsp-filter, Google Benchmark, Python) is left out rather than linked
# against the wrong architecture. The tests build GoogleTest from its
# sources and, when qemu-aarch64 (qemu-user) is installed, ctest runs them
# through it.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(BLOCKDSP_TARGET_TRIPLE aarch64-linux-gnu)
set(CMAKE_C_COMPILER ${BLOCKDSP_TARGET_TRIPLE}-gcc)
set(CMAKE_CXX_COMPILER ${BLOCKDSP_TARGET_TRIPLE}-g++)

# Debian installs the target's libraries (libc, libstdc++, ...) here.
set(BLOCKDSP_TARGET_ROOT "/usr/${BLOCKDSP_TARGET_TRIPLE}" CACHE PATH
    "Root of the target's libraries")
set(CMAKE_FIND_ROOT_PATH "${BLOCKDSP_TARGET_ROOT}")
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the target's .pc files (Debian's multiarch
# directory for the target and the target root), never the host's.
set(ENV{PKG_CONFIG_LIBDIR}
    "/usr/lib/${BLOCKDSP_TARGET_TRIPLE}/pkgconfig:${BLOCKDSP_TARGET_ROOT}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

find_program(BLOCKDSP_QEMU_AARCH64 qemu-aarch64)
if(BLOCKDSP_QEMU_AARCH64)
  set(CMAKE_CROSSCOMPILING_EMULATOR
      "${BLOCKDSP_QEMU_AARCH64};-L;${BLOCKDSP_TARGET_ROOT}")
endif()
