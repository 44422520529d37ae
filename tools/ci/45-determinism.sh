#!/usr/bin/env bash
# The determinism digests once more from an unoptimised build, baseline and
# x86-64-v3 copies: the optimised GCC and Clang builds of stages 10 and 20
# already check theirs, and no optimisation level may change an output bit.
set -euo pipefail
dir=build/ci-determinism-O0
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON -DCMAKE_BUILD_TYPE=Debug \
  -DBLOCKDSP_EXAMPLES=OFF >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}" --target determinism_test \
  blockdsp blockdsp_v3
ctest --test-dir "$dir" -R '^determinism\.' --output-on-failure
