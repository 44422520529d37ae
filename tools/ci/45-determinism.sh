#!/usr/bin/env bash
# The determinism digests from an unoptimised build (baseline, x86-64-v3
# and x86-64-v4 copies, and the 16-lane kernels built for x86-64-v3), and
# the whole test suite on the copy whose kernels take their portable paths,
# as on a target without SSE2 (the vector macros undefined): the only build
# that runs the portable buffer loops and the stereo filter's path without
# SSE. The optimised GCC and Clang builds of stages 10 and 20 already check
# their digests: no optimisation level and no code path may change an
# output bit.
set -euo pipefail
dir=build/ci-determinism-O0
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
  -DBLOCKDSP_EXAMPLES=OFF -DBLOCKDSP_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}" --target determinism_test \
  blockdsp blockdsp_v3 blockdsp_v4 blockdsp_v4_on_v3
ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" -R '^determinism\.' --output-on-failure

# This build has the baseline copy only (the others need the macros), and
# every test in it runs that copy.
dir=build/ci-determinism-portable
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON -DBLOCKDSP_EXAMPLES=OFF \
  -DBLOCKDSP_BENCH=OFF -DBLOCKDSP_HWCAPS_COPIES=OFF \
  -DCMAKE_CXX_FLAGS="-U__SSE__ -U__SSE2__ -U__AVX__ -U__AVX2__ -U__FMA__" \
  >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}" >/dev/null
ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure
