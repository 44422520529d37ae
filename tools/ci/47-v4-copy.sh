#!/usr/bin/env bash
# The x86-64-v4 copy (AVX-512F/BW/CD/DQ/VL, 16-lane kernels), two ways:
# - its kernels built for x86-64-v3, where each 16-lane vector is a pair of
#   AVX2 vectors: the whole suite runs that build on any CPU with AVX2 and
#   FMA, so the 16-lane logic is tested on this machine too;
# - the real copy, put where the loader looks first
#   (glibc-hwcaps/x86-64-v4/ under a library path entry): the whole suite
#   runs it where the CPU has all five AVX-512 subsets.
# Both copies must also hold 512-bit (zmm) instructions in the real one.
set -euo pipefail
dir=build/ci-v4-copy
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}" >/dev/null

v4=$dir/hwcaps-v4/glibc-hwcaps/x86-64-v4/libblockdsp.so.1
# The kernels of the real copy use 512-bit registers.
zmm=$(objdump -d --no-show-raw-insn "$v4" | grep -c '%zmm' || true)
echo "x86-64-v4 copy: $zmm instructions on zmm registers"
if [ "$zmm" -eq 0 ]; then
  echo "the x86-64-v4 copy has no 512-bit instructions" >&2
  exit 1
fi

# determinism.baseline and determinism.x86-64-v3 check which copy is
# loaded: not here. The determinism tests of each copy run in stage 10.
skip='^determinism\.(baseline|x86-64-v3|x86-64-v4)$'
if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
  echo "-- the 16-lane kernels on AVX2"
  LD_LIBRARY_PATH="$PWD/$dir/hwcaps-v4-on-v3" \
    ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure \
    -E "$skip"
else
  echo "skipped: the 16-lane kernels on AVX2: this CPU lacks AVX2/FMA"
fi

missing=()
for flag in avx512f avx512bw avx512cd avx512dq avx512vl; do
  grep -qw "$flag" /proc/cpuinfo || missing+=("$flag")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "skipped: the x86-64-v4 copy: this CPU lacks ${missing[*]}," \
    "so the loader keeps another copy"
  exit 0
fi
echo "-- the x86-64-v4 copy"
LD_LIBRARY_PATH="$PWD/$dir/hwcaps-v4" \
  ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure \
  -E "$skip"
