#!/usr/bin/env bash
# Builds the consumer with nothing but the compiler and pkg-config:
#   build.sh OUTPUT [--static]
# Set PKG_CONFIG_PATH to <prefix>/lib/pkgconfig for a non-system install.
set -euo pipefail
out=$1
shift
here=$(dirname "$0")
# shellcheck disable=SC2046  # the flags are meant to be split into words
"${CXX:-c++}" -std=c++17 -Wall -Wextra -Wpedantic -Werror \
  "$here/../consumer.cpp" -o "$out" $(pkg-config --cflags --libs "$@" blockdsp)
