# More copies of the library, built from the same sources for higher x86-64
# levels: x86-64-v3 (AVX2, FMA) and x86-64-v4 (AVX-512F/BW/CD/DQ/VL).
# Installed in <libdir>/glibc-hwcaps/x86-64-v3/ and .../x86-64-v4/, they are
# the copies the dynamic loader (glibc 2.33 or later) picks on a CPU that can
# run them, both for linking and for dlopen by name; other CPUs keep the
# baseline copy. The choice is the loader's alone: the library has no
# constructors, no ifunc resolvers and no dispatch state.
if(BLOCKDSP_HWCAPS_COPY)
  include(GNUInstallDirs)
  # blockdsp_add_hwcaps_copy(<target> <root> <level> [STORES_AS_WRITTEN]
  #                          <compile options>...)
  # Same file name as the baseline, in <build>/<root>/glibc-hwcaps/<level>/:
  # a directory laid out like the installed one, so that a library path
  # entry of <build>/<root> makes the loader pick it. Each copy has a root
  # of its own, so a test run meant for one copy never gets another, and
  # none is under the baseline's own directory: tests that link the baseline
  # keep running the baseline.
  function(blockdsp_add_hwcaps_copy target root level)
    cmake_parse_arguments(ARG "STORES_AS_WRITTEN" "" "" ${ARGN})
    set(stores)
    if(ARG_STORES_AS_WRITTEN)
      set(stores STORES_AS_WRITTEN)
    endif()
    blockdsp_add_library(${target} ${stores}
      COMPILE_OPTIONS ${ARG_UNPARSED_ARGUMENTS})
    set_target_properties(${target} PROPERTIES
      LIBRARY_OUTPUT_DIRECTORY
        "${CMAKE_BINARY_DIR}/${root}/glibc-hwcaps/${level}")
  endfunction()

  # The x86-64-v3 copy keeps its kernels' stores in the order written
  # (cmake/BlockdspLibrary.cmake says why); so does the x86-64-v4 copy,
  # whose short blocks run the same 8-lane kernels, compiled alike.
  blockdsp_add_hwcaps_copy(blockdsp_v3 hwcaps x86-64-v3 STORES_AS_WRITTEN
    -march=x86-64-v3)
  blockdsp_add_hwcaps_copy(blockdsp_v4 hwcaps-v4 x86-64-v4 STORES_AS_WRITTEN
    -march=x86-64-v4)
  # A test build, never installed: the 16-lane kernels of the x86-64-v4 copy
  # compiled for x86-64-v3, where each of their vectors is a pair of AVX2
  # vectors. It runs the v4 kernels' logic on CPUs without AVX-512. Its
  # 64-byte vectors pass only between inline functions of one object, never
  # across a call boundary, so GCC's note that their calling convention
  # differs without AVX-512 (-Wpsabi) does not apply. It is built with the
  # options of the x86-64-v3 copy, its stores in the order written too.
  blockdsp_add_hwcaps_copy(blockdsp_v4_on_v3 hwcaps-v4-on-v3 x86-64-v3
    STORES_AS_WRITTEN -march=x86-64-v3 -DBLOCKDSP_WIDE_VECTORS_ON_AVX2
    -Wno-psabi)

  # Read after 20-install.cmake, whose BLOCKDSP_INSTALL switch it follows.
  if(BLOCKDSP_INSTALL)
    install(TARGETS blockdsp_v3
      LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/glibc-hwcaps/x86-64-v3"
        COMPONENT runtime NAMELINK_SKIP)
    install(TARGETS blockdsp_v4
      LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/glibc-hwcaps/x86-64-v4"
        COMPONENT runtime NAMELINK_SKIP)
  endif()
endif()
