#!/usr/bin/env bash
# The library cross-built for 64-bit ARM Linux with Debian's
# g++-aarch64-linux-gnu (cmake/toolchains/aarch64-linux-gnu.cmake), and its
# test suite run under qemu-user, which ctest starts every test through.
# The determinism test compares with the same committed digests as the x86
# builds.
set -euo pipefail
source tools/ci/lib.sh
echo "skipped under the cross build: blockdsp-filter and its tests, the" \
  "plugins, the Python binding's tests and the benchmark suite (they need the" \
  "build machine's libsndfile, plugin headers, Python and Google" \
  "Benchmark); the two system call sandbox tests (the emulator allows no" \
  "seccomp filter)"
dir=build/ci-aarch64
build_and_test "$dir" \
  -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/aarch64-linux-gnu.cmake
# What ran was the AArch64 build.
readelf -h "$dir/libblockdsp.so.1" | grep -q 'Machine:.*AArch64'
# The llvm-mca estimates of docs/performance.md still come out: every kernel's loop
# is found and modelled. The figures are printed, never judged.
python3 tools/llvm-mca/aarch64_kernel_throughput.py --check
