#!/usr/bin/env bash
# ThreadSanitizer over the library and the tests whose point is several
# threads at once (label concurrency): calls on distinct records and buffers
# must share no memory that any of them writes.
set -euo pipefail
source tools/ci/lib.sh
dir=build/ci-tsan
build_sanitized "$dir" "-fsanitize=thread"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/ci/tsan.supp"
ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure \
  -L concurrency
