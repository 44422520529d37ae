#!/usr/bin/env bash
# WebAssembly: the library built with Debian's Emscripten
# (cmake/toolchains/wasm32-emscripten.cmake), with the SIMD128 backend of
# the buffer kernels, and its test suite and determinism digests run under
# Node; then the same digests from the portable WebAssembly build. The
# digests are the committed ones every other build checks (round to
# nearest only: WebAssembly has no other rounding). Then the npm package
# and the designer page (web/) in headless Chromium.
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

# The npm package: packed, installed from its tarball into an empty folder
# with no network (it has no dependencies), and its tests run on the
# installed copy with Node's test runner. The module has no imports.
if wasm-dis "$dir/npm/blockdsp/blockdsp.wasm" 2>/dev/null | grep -q '(import'; then
  echo "blockdsp.wasm imports something"
  exit 1
fi
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
(cd "$dir/npm/blockdsp" && npm pack --silent --pack-destination "$scratch" >/dev/null)
mkdir "$scratch/app"
(cd "$scratch/app" && npm install --offline --no-audit --no-fund --silent \
   "$scratch/blockdsp-1.0.0.tgz")
installed="$scratch/app/node_modules/blockdsp"
test -f "$installed/blockdsp.wasm"
# It carries the project's licence, and says which it is.
cmp LICENSE "$installed/LICENSE"
node -e 'const p = require(process.argv[1]);
  if (p.license !== "MIT") throw new Error("license: " + p.license);' \
  "$installed/package.json"
(cd "$scratch/app" && node --input-type=module -e '
  import { load } from "blockdsp";
  const dsp = await load();
  const y = new dsp.Filter("lowpass", 1000).process(new Float32Array(300).fill(0.5));
  if (!(Math.abs(y[299] - 0.5) < 0.01)) throw new Error("not settling: " + y[299]);')
BLOCKDSP_PACKAGE="$installed" node --test js/test/*.test.mjs
# Its TypeScript declarations describe the API the tests use.
cp js/test/types_check.ts "$scratch/app/"
(cd "$scratch/app" && tsc --noEmit --strict --target es2020 --module es2020 \
   --moduleResolution node --lib es2020,dom,dom.iterable types_check.ts)

# The designer page in headless Chromium (tests/browser/page.test.mjs): the
# AudioWorklet's output for a fixed signal against the native library's
# (browser_reference_render, built here), a screenshot checked for the
# response curve, and no console error.
native=build/ci-wasm-native
cmake -S . -B "$native" -G Ninja -DBLOCKDSP_WERROR=ON -DBLOCKDSP_BENCH=OFF \
  -DBLOCKDSP_EXAMPLES=OFF >/dev/null
cmake --build "$native" -j "${BLOCKDSP_JOBS:-2}" --target browser_reference_render
BLOCKDSP_SITE="$dir/web" \
  BLOCKDSP_REFERENCE="$native/tests/browser/browser_reference_render" \
  node --test tests/browser/page.test.mjs
