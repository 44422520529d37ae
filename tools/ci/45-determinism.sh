#!/usr/bin/env bash
# The determinism digests from two more builds: an unoptimised one (baseline,
# x86-64-v3 and x86-64-v4 copies, and the 16-lane kernels built for
# x86-64-v3), and one whose kernels take their portable paths,
# as on a target without SSE2 (the vector macros undefined). The optimised
# GCC and Clang builds of stages 10 and 20 already check theirs: no
# optimisation level and no code path may change an output bit.
set -euo pipefail
dir=build/ci-determinism-O0
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
  -DBLOCKDSP_EXAMPLES=OFF -DBLOCKDSP_BENCH=OFF >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}" --target determinism_test \
  blockdsp blockdsp_v3 blockdsp_v4 blockdsp_v4_on_v3
ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" -R '^determinism\.' --output-on-failure

dir=build/ci-determinism-portable
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON -DBLOCKDSP_EXAMPLES=OFF \
  -DBLOCKDSP_BENCH=OFF \
  -DCMAKE_CXX_FLAGS="-U__SSE__ -U__SSE2__ -U__AVX__ -U__AVX2__ -U__FMA__" \
  >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}" --target determinism_test \
  blockdsp
ctest --test-dir "$dir" -R '^determinism\.baseline$' --output-on-failure
