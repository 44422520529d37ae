# The benchmarks under bench/: the A/B comparison of two library builds
# always, the benchmark suite when Google Benchmark is found.
option(BLOCKDSP_BENCH "Build the benchmarks (the suite needs Google Benchmark)"
       ${PROJECT_IS_TOP_LEVEL})
if(BLOCKDSP_BENCH)
  find_package(benchmark QUIET)
  if(NOT benchmark_FOUND)
    message(STATUS "Google Benchmark not found: only the A/B comparison of "
                   "bench/ is built")
  endif()
  add_subdirectory(bench)
endif()
