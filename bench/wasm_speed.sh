#!/usr/bin/env bash
# The WebAssembly builds against the native baseline copy: every processing
# function at 128 and 2048 (samples for the buffer operations, frames for
# the mixers and filters), timed by bench/wasm_speed.cpp in the native
# baseline build (x86-64 without -march: SSE2) and, under Node, in the
# SIMD128 and the portable WebAssembly builds, one after the other in one
# run; then the SIMD128 build's npm module (blockdsp.wasm) with the same
# cases called from a JavaScript loop (bench/wasm_js_calls.mjs). Prints
# one table in nanoseconds per call with the ratios portable/SIMD128 (above
# 1: the SIMD128 build is faster), SIMD128/native (below 1.5: within the
# 1.5x target) and from-JS/SIMD128 (the call from JavaScript into
# WebAssembly), and the CPU and Node versions above it.
#
# usage: bench/wasm_speed.sh   (BLOCKDSP_BENCH_CPU pins every run to one CPU;
#        BLOCKDSP_NODE_FLAGS are given to node, --no-liftoff for example)
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${BLOCKDSP_JOBS:-2}
pin=()
if [ -n "${BLOCKDSP_BENCH_CPU:-}" ]; then pin=(taskset -c "$BLOCKDSP_BENCH_CPU"); fi

native=build/wasm-speed-native
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=OFF \
  -DBLOCKDSP_TESTS=OFF -DBLOCKDSP_EXAMPLES=OFF -DBLOCKDSP_BENCH=OFF >/dev/null
cmake --build "$native" -j "$jobs" --target blockdsp >/dev/null
c++ -std=c++17 -O2 -ffp-contract=off -Iinclude bench/wasm_speed.cpp \
  "$native/libblockdsp.a" -o "$native/wasm_speed"

for flavour in simd portable; do
  dir=build/wasm-speed-$flavour
  simd=ON
  [ "$flavour" = portable ] && simd=OFF
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    --toolchain cmake/toolchains/wasm32-emscripten.cmake \
    -DBLOCKDSP_WASM_SIMD=$simd -DBLOCKDSP_TESTS=OFF -DBLOCKDSP_EXAMPLES=OFF \
    -DBLOCKDSP_BENCH=OFF >/dev/null
  targets=(blockdsp)
  [ "$simd" = ON ] && targets+=(blockdsp_wasm_module)
  cmake --build "$dir" -j "$jobs" --target "${targets[@]}" >/dev/null
  flags=(-std=c++17 -O3 -ffp-contract=off -mbulk-memory)  # as the toolchain file
  [ "$simd" = ON ] && flags+=(-msimd128)
  NODE_PATH=${NODE_PATH:-/usr/share/nodejs} em++ "${flags[@]}" -Iinclude \
    bench/wasm_speed.cpp "$dir/libblockdsp.a" -sENVIRONMENT=node \
    -sWASM_ASYNC_COMPILATION=0 -o "$dir/wasm_speed.js"
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
"${pin[@]}" "$native/wasm_speed" >"$out/native"
read -ra node_flags <<<"${BLOCKDSP_NODE_FLAGS:-}"
"${pin[@]}" node "${node_flags[@]}" build/wasm-speed-simd/wasm_speed.js >"$out/simd"
"${pin[@]}" node "${node_flags[@]}" build/wasm-speed-portable/wasm_speed.js >"$out/portable"
"${pin[@]}" node "${node_flags[@]}" bench/wasm_js_calls.mjs \
  build/wasm-speed-simd/npm/blockdsp/blockdsp.wasm >"$out/js"

echo "CPU: $(sed -n 's/^model name\s*: //p' /proc/cpuinfo | head -1)"
echo "Node: $(node --version) ${BLOCKDSP_NODE_FLAGS:-}; Emscripten: $(em++ --version | head -1 | sed 's/.*) //')"
paste "$out/native" "$out/simd" "$out/portable" "$out/js" | awk '
  BEGIN { printf "%-11s %5s %10s %10s %10s %9s %9s %9s %8s\n", "function",
          "n", "native", "simd128", "portable", "port/simd", "simd/nat",
          "from JS", "JS/simd" }
  { printf "%-11s %5s %10.1f %10.1f %10.1f %9.2f %9.2f %9.1f %8.2f\n", $1,
           $2, $3, $6, $9, $9 / $6, $6 / $3, $12, $12 / $6 }'
