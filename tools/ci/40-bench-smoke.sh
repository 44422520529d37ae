#!/usr/bin/env bash
# Builds the benchmark suite with its peers and runs every benchmark once at
# the smallest size, against both copies of the library, so that it keeps
# building and running. Nothing here measures or judges speed.
set -euo pipefail
dir=build/ci-bench
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON -DBLOCKDSP_TESTS=OFF \
  -DBLOCKDSP_EXAMPLES=OFF -DBLOCKDSP_BENCH=ON >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}"
if [ ! -x "$dir/bench/blockdsp_bench" ]; then
  echo "the benchmark suite was not built (is libbenchmark-dev installed?)" >&2
  exit 1
fi
"$dir/bench/blockdsp_bench" --smoke --benchmark_format=csv >/dev/null
if [ -d "$dir/hwcaps" ]; then
  LD_LIBRARY_PATH="$dir/hwcaps" "$dir/bench/blockdsp_bench" --smoke \
    --benchmark_format=csv >/dev/null
fi
# The table script too, on the smoke run.
BLOCKDSP_BENCH_BUILD="$dir" bash bench/compare.sh --smoke >/dev/null
echo "benchmarks: all ran once"
