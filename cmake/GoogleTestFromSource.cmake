# GoogleTest built from source with the project's own compiler, for builds
# that cannot link the build machine's prebuilt copy: a cross build (another
# architecture or operating system) has no usable libgtest. Debian's
# libgtest-dev ships the framework's sources, which this adds as a
# subproject. It gives the names find_package(GTest) gives: GTest::gtest,
# GTest::gtest_main, GTest::gmock and GTest::gmock_main. Only what a test
# links is built; nothing of it is installed.
#
# Set BLOCKDSP_GOOGLETEST_SOURCE_DIR to use another source tree.
set(BLOCKDSP_GOOGLETEST_SOURCE_DIR "/usr/src/googletest" CACHE PATH
    "GoogleTest source tree, built when the prebuilt one cannot be used")

function(blockdsp_googletest_from_source)
  if(TARGET GTest::gtest_main)
    return()
  endif()
  if(NOT EXISTS "${BLOCKDSP_GOOGLETEST_SOURCE_DIR}/CMakeLists.txt")
    message(FATAL_ERROR "GoogleTest sources not found in "
      "${BLOCKDSP_GOOGLETEST_SOURCE_DIR} (Debian: libgtest-dev); set "
      "BLOCKDSP_GOOGLETEST_SOURCE_DIR")
  endif()
  # Static archives, linked into each test: nothing to find at run time.
  # These settings are local to this function and so to the subproject.
  set(BUILD_SHARED_LIBS OFF)
  set(INSTALL_GTEST OFF)
  set(CMAKE_POLICY_DEFAULT_CMP0077 NEW)
  add_subdirectory("${BLOCKDSP_GOOGLETEST_SOURCE_DIR}"
                   "${PROJECT_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)
  foreach(name gtest gtest_main gmock gmock_main)
    if(TARGET ${name})
      # Its warnings are not ours to fix, nor to fail a -Werror build on.
      target_compile_options(${name} PRIVATE -w)
      if(NOT TARGET GTest::${name})
        add_library(GTest::${name} ALIAS ${name})
      endif()
    endif()
  endforeach()
endfunction()
