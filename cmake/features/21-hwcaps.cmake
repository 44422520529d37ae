# A second copy of the library built for x86-64-v3 (AVX2, FMA) from the same
# sources. Installed in <libdir>/glibc-hwcaps/x86-64-v3/, it is the copy the
# dynamic loader (glibc 2.33 or later) picks on a CPU that can run it, both
# for linking and for dlopen by name; other CPUs keep the baseline copy.
# The choice is the loader's alone: the library has no constructors, no
# ifunc resolvers and no dispatch state.
if(BLOCKDSP_HWCAPS_COPY)
  include(GNUInstallDirs)
  blockdsp_add_library(blockdsp_v3 COMPILE_OPTIONS -march=x86-64-v3)
  # Same file name as the baseline, so it lives in a directory laid out like
  # the installed one. It is not under the baseline's own directory: tests
  # that link the baseline keep running the baseline.
  set_target_properties(blockdsp_v3 PROPERTIES
    LIBRARY_OUTPUT_DIRECTORY
      "${CMAKE_BINARY_DIR}/hwcaps/glibc-hwcaps/x86-64-v3")
  # Read after 20-install.cmake, whose BLOCKDSP_INSTALL switch it follows.
  if(BLOCKDSP_INSTALL)
    install(TARGETS blockdsp_v3
      LIBRARY DESTINATION "${CMAKE_INSTALL_LIBDIR}/glibc-hwcaps/x86-64-v3"
        COMPONENT runtime NAMELINK_SKIP)
  endif()
endif()
