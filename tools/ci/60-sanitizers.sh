#!/usr/bin/env bash
# The whole project, library included, built with AddressSanitizer and
# UndefinedBehaviorSanitizer (any finding aborts the test that made it), and
# the whole test suite run on it. GCC, because its sanitizer runtimes link
# into the shared library as well, so the library keeps its --no-undefined
# link. Tests labelled no-sanitizer cannot work under a sanitizer runtime
# (they interpose malloc, forbid system calls or inspect the library's init
# sections, which instrumentation fills); the plain compiler stages run them.
set -euo pipefail
source tools/ci/lib.sh
dir=build/ci-asan
san="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
build_sanitized "$dir" "$san"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure \
  -LE no-sanitizer -E '^python[.]'

# The Python tests load the instrumented library into an interpreter that is
# not instrumented, so the sanitizer runtimes must be loaded first; leak
# checking is off there because it would report the interpreter's own
# allocations.
preload="$(g++ -print-file-name=libasan.so):$(g++ -print-file-name=libubsan.so)"
if ctest --test-dir "$dir" -N -R '^python[.]' | grep -q 'Total Tests: [1-9]'; then
  LD_PRELOAD="$preload" ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
    ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure \
    -R '^python[.]'
fi
