#!/usr/bin/env bash
# dump.sh OUTDIR [CXX] [TARGET]: builds one copy of the shared library alone
# with debug information (GCC unless CXX names another compiler; the
# baseline copy blockdsp unless TARGET names another, such as the
# x86-64-v3 copy blockdsp_v3) and writes into OUTDIR
#   blockdsp.abi  its ABI as abidw sees it through the public header, with
#                 no paths or source locations, so that it is the same on
#                 every machine;
#   symbols.txt   its exported symbols, one mangled name a line, sorted.
# Run from the repo root.
set -euo pipefail
out=$1
cxx=${2:-g++}
target=${3:-blockdsp}
build="$out/build"
# The prefix map keeps this checkout's location out of the debug information.
cmake -S . -B "$build" -G Ninja -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_CXX_FLAGS="-ffile-prefix-map=$PWD/=" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBLOCKDSP_WERROR=ON \
  -DBLOCKDSP_TESTS=OFF -DBLOCKDSP_EXAMPLES=OFF >/dev/null
cmake --build "$build" --target "$target" -j "${BLOCKDSP_JOBS:-2}" >/dev/null
if [ "$target" = blockdsp_v3 ]; then
  libdir="$build/hwcaps/glibc-hwcaps/x86-64-v3"
else
  libdir="$build"
fi
lib=$(find "$libdir" -maxdepth 1 -name 'libblockdsp.so.*.*' -type f | head -1)
abidw --headers-dir include --drop-private-types --no-corpus-path \
  --no-comp-dir-path --no-show-locs --type-id-style hash "$lib" \
  >"$out/blockdsp.abi"
nm -D --defined-only --format=posix "$lib" | awk '{print $1}' | LC_ALL=C sort \
  >"$out/symbols.txt"
