#!/usr/bin/env bash
# ThreadSanitizer over the library and the tests whose point is several
# threads at once (label concurrency): calls on distinct records and buffers
# must share no memory that any of them writes.
set -euo pipefail
dir=build/ci-tsan
san="-fsanitize=thread"
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON -DCMAKE_CXX_COMPILER=g++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS="$san" \
  -DCMAKE_EXE_LINKER_FLAGS="$san" \
  -DCMAKE_SHARED_LINKER_FLAGS="$san" >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$PWD/tools/ci/tsan.supp"
ctest --test-dir "$dir" -j "${BLOCKDSP_JOBS:-2}" --output-on-failure \
  -L concurrency
