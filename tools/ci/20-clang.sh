#!/usr/bin/env bash
# The same build and tests with Clang: both compilers stay warning-free and
# must produce the same results.
set -euo pipefail
source tools/ci/lib.sh
CXX=clang++ build_and_test build/ci-clang
