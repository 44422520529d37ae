#!/usr/bin/env bash
# The whole test suite once more, with the x86-64-v3 copy of the library
# put where the loader looks first (glibc-hwcaps/x86-64-v3/ under a library
# path entry): on a CPU with AVX2 and FMA every test then runs that copy.
set -euo pipefail
dir=build/ci-v3-copy
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}" >/dev/null
if ! grep -qw avx2 /proc/cpuinfo || ! grep -qw fma /proc/cpuinfo; then
  echo "skipped: this CPU lacks AVX2/FMA, the loader keeps the baseline copy"
  exit 0
fi
# determinism.baseline checks that the baseline copy is loaded: not here.
LD_LIBRARY_PATH="$PWD/$dir/hwcaps" \
  ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure \
  -E '^determinism\.baseline$'
