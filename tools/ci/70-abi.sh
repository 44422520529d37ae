#!/usr/bin/env bash
# ABI guard. The shared library's ABI, as abidw sees it through the public
# header, is compared with the committed baseline abi/blockdsp.abi, and its
# exported symbols with abi/symbols.txt. The baseline comes from a GCC
# RelWithDebInfo build; the stage compares a GCC build with it (the
# reference) and a Clang build as well. abidiff already leaves out the
# harmless differences (declarations, typedef spellings) between the two
# compilers' debug information; any change it still reports fails the
# stage, because hosts allocate CBWState themselves and even a change it
# rates compatible (a record that grows) breaks them. A deliberate change:
# bash tools/abi/update-baseline.sh (see README.md, Hardening).
set -euo pipefail
status=0
for cxx in g++ clang++; do
  out=build/ci-abi-$cxx
  rm -rf "$out"
  mkdir -p "$out"
  bash tools/abi/dump.sh "$out" "$cxx"
  if diff -u abi/symbols.txt "$out/symbols.txt"; then
    echo "$cxx: exported symbols match abi/symbols.txt"
  else
    echo "$cxx: exported symbols differ from abi/symbols.txt"
    status=1
  fi
  rc=0
  abidiff abi/blockdsp.abi "$out/blockdsp.abi" || rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "$cxx: ABI matches abi/blockdsp.abi"
  else
    echo "$cxx: abidiff reports an ABI change (exit status $rc)"
    status=1
  fi
done
exit "$status"
