#!/usr/bin/env bash
# The Windows DLL: cross-built with MinGW-w64 (-Werror), its export table
# read with objdump, and the library's tests and determinism digests run
# under Wine; then the static library, with the demo and the library tests
# linked against it, and the digests of a DLL built for x86-64-v3. Wine gets a prefix of its own under the build folder
# and runs console programs only, so no display is needed.
set -euo pipefail
dir=build/ci-windows
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON \
  --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}"

# The DLL exports exactly the functions of the version script the ELF
# library is linked with: the names in its export table, demangled, are the
# script's 18 declarations.
dll="$dir/bin/libblockdsp.dll"
exported=$(x86_64-w64-mingw32-objdump -p "$dll" |
  sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^\s*\[ *[0-9]*\] //p' |
  x86_64-w64-mingw32-c++filt | sort)
expected=$(sed -n 's/^ *"\(.*\)";$/\1/p' src/blockdsp.map | sort)
if [ "$exported" != "$expected" ] || [ "$(wc -l <<<"$expected")" -ne 18 ]; then
  echo "libblockdsp.dll exports differ from src/blockdsp.map:"
  diff <(echo "$expected") <(echo "$exported") || true
  exit 1
fi
echo "libblockdsp.dll exports the 18 functions"

export WINEPREFIX="$PWD/$dir/wineprefix" WINEDEBUG=-all WINEARCH=win64
unset DISPLAY WAYLAND_DISPLAY
# One Wine server for the whole run, ended however the run ends.
mkdir -p "$WINEPREFIX"
wineserver -p
trap 'wineserver -k || true' EXIT
wineboot --init
ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure

# The static library: its users neither import nor export (the CMake target
# defines BLOCKDSP_STATIC for them), so the demo and the library tests link
# it without a DLL beside them.
static=build/ci-windows-static
cmake -S . -B "$static" -G Ninja -DBLOCKDSP_WERROR=ON -DBUILD_SHARED_LIBS=OFF \
  -DBLOCKDSP_BENCH=OFF \
  --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake >/dev/null
cmake --build "$static" -j "${BLOCKDSP_JOBS:-2}" \
  --target blockdsp-demo blockdsp_library_tests
if [ -e "$static/bin/libblockdsp.dll" ]; then
  echo "the static build made a DLL"
  exit 1
fi
wine "$static/bin/blockdsp-demo.exe" >/dev/null
wine "$static/bin/blockdsp_library_tests.exe" --gtest_brief=1

# A DLL built for x86-64-v3 (AVX2 and FMA kernels) gives the same digests.
# Windows has no loader that picks between copies: this is a build option.
v3=build/ci-windows-v3
cmake -S . -B "$v3" -G Ninja -DBLOCKDSP_WERROR=ON -DBLOCKDSP_BENCH=OFF \
  -DBLOCKDSP_EXAMPLES=OFF -DCMAKE_CXX_FLAGS=-march=x86-64-v3 \
  --toolchain cmake/toolchains/x86_64-w64-mingw32.cmake >/dev/null
cmake --build "$v3" -j "${BLOCKDSP_JOBS:-2}" --target determinism_test
if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
  wine "$v3/bin/determinism_test.exe" --gtest_brief=1
else
  echo "skipped: this CPU lacks AVX2/FMA, the x86-64-v3 DLL cannot run here"
fi
