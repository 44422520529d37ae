# Differential fuzzers (fuzz/): libFuzzer executables fuzz_filters and
# fuzz_buffers, which need Clang.
option(BLOCKDSP_FUZZ "Build the libFuzzer targets (Clang only)" OFF)
if(BLOCKDSP_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "BLOCKDSP_FUZZ=ON needs Clang (-DCMAKE_CXX_COMPILER=clang++)")
  endif()
  add_subdirectory("${PROJECT_SOURCE_DIR}/fuzz" "${PROJECT_BINARY_DIR}/fuzz")
endif()
