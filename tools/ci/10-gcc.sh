#!/usr/bin/env bash
# The library and its tests built with GCC (the default compiler).
set -euo pipefail
source tools/ci/lib.sh
CXX=g++ build_and_test build/ci-gcc
