#!/usr/bin/env bash
# The same build and tests with Clang: both compilers stay warning-free and
# must produce the same results. Clang's x86-64-v3 copy and its 16-lane
# kernels built for x86-64-v3 then take the whole suite too, as GCC's do in
# stages 46 and 47: Clang picks other instructions for them than GCC does.
set -euo pipefail
source tools/ci/lib.sh
dir=build/ci-clang
CXX=clang++ build_and_test "$dir"

if ! grep -qw avx2 /proc/cpuinfo || ! grep -qw fma /proc/cpuinfo; then
  echo "skipped: Clang's x86-64-v3 copies: this CPU lacks AVX2/FMA"
  exit 0
fi
# The determinism tests that check which copy is loaded: not here.
skip='^determinism\.(baseline|x86-64-v3|x86-64-v4)$'
for copy in hwcaps hwcaps-v4-on-v3; do
  echo "-- Clang's $copy copy"
  LD_LIBRARY_PATH="$PWD/$dir/$copy" \
    ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure \
    -E "$skip"
done
