#!/usr/bin/env bash
# WebAssembly: the library built with Debian's Emscripten
# (cmake/toolchains/wasm32-emscripten.cmake), with the SIMD128 backend of
# the buffer kernels, and its test suite and determinism digests run under
# Node; then the same digests from the portable WebAssembly build. The
# digests are the committed ones every other build checks (round to
# nearest only: WebAssembly has no other rounding).
set -euo pipefail
source tools/ci/lib.sh
echo "skipped under WebAssembly: the hardening tests (processes, signals," \
  "threads, system calls), the guard pages' fault tests (no page" \
  "protection), the binary and loader tests (no shared library)," \
  "blockdsp-filter, the plugins and the Python binding"
dir=build/ci-wasm
build_and_test "$dir" --toolchain cmake/toolchains/wasm32-emscripten.cmake \
  -DBLOCKDSP_BENCH=OFF
# What ran was the SIMD128 build: the kernels' loops add four lanes at once.
simd_ops() {
  wasm-dis "$1/CMakeFiles/blockdsp.dir/src/buffers/$2.cpp.o" 2>/dev/null |
    grep -c 'f32x4\.\(add\|mul\)' || true
}
for kernel in add add_gain add_m2s add_m2s_gain add_m2s_pan add_s2s amp \
              copy_gain; do
  if [ "$(simd_ops "$dir" "$kernel")" -eq 0 ]; then
    echo "$kernel: no SIMD128 arithmetic in the SIMD128 build"
    exit 1
  fi
done

portable=build/ci-wasm-portable
cmake -S . -B "$portable" -G Ninja -DBLOCKDSP_WERROR=ON -DBLOCKDSP_BENCH=OFF \
  -DBLOCKDSP_EXAMPLES=OFF -DBLOCKDSP_WASM_SIMD=OFF \
  --toolchain cmake/toolchains/wasm32-emscripten.cmake >/dev/null
cmake --build "$portable" -j "${BLOCKDSP_JOBS:-2}" --target determinism_test
ctest --test-dir "$portable" -R '^determinism\.' --output-on-failure
if [ "$(simd_ops "$portable" add)" -ne 0 ]; then
  echo "the portable build has SIMD128 code"
  exit 1
fi
