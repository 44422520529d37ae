#!/usr/bin/env bash
# The library and its tests built with GCC (the default compiler).
set -euo pipefail
source tools/ci/lib.sh
dir=build/ci-gcc
CXX=g++ build_and_test "$dir"

# As root, the tests that run blockdsp-filter as nobody once more, with the
# build folder closed to other users, as it is in a checkout inside a 0700
# folder (root's home, a mktemp -d folder): they must pass, not skip.
tests=$dir/tests/blockdsp-filter/blockdsp_filter_tests
if [ "$(id -u)" -eq 0 ] && [ -x "$tests" ]; then
  mode=$(stat -c %a "$dir")
  trap 'chmod "$mode" "$dir"' EXIT
  chmod 0700 "$dir"
  "$tests" --gtest_filter='RefusedInput.Unreadable:*AsOrdinaryUser*' \
    >"$dir/private-folder.log" 2>&1 || {
    cat "$dir/private-folder.log" >&2
    exit 1
  }
  chmod "$mode" "$dir"
  trap - EXIT
  if ! grep -q '^\[  PASSED  \] 2 tests\.$' "$dir/private-folder.log" ||
     grep -q SKIPPED "$dir/private-folder.log"; then
    cat "$dir/private-folder.log" >&2
    exit 1
  fi
  echo "-- runs as nobody from a build folder closed to others: 2 tests passed"
fi
