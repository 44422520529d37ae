# The benchmark suite under bench/, built when Google Benchmark is found.
option(BLOCKDSP_BENCH "Build the benchmark suite if Google Benchmark is found"
       ${PROJECT_IS_TOP_LEVEL})
if(BLOCKDSP_BENCH)
  find_package(benchmark QUIET)
  if(benchmark_FOUND)
    add_subdirectory(bench)
  else()
    message(STATUS "Google Benchmark not found: bench/ is not built")
  endif()
endif()
