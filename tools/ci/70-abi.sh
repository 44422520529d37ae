#!/usr/bin/env bash
# ABI guard. The shared library's ABI, as abidw sees it through the public
# header, is compared with the committed baseline abi/blockdsp.abi, and its
# exported symbols with abi/symbols.txt. The baseline comes from a GCC
# RelWithDebInfo build; the stage compares a GCC build with it (the
# reference), a Clang build, and the x86-64-v3 copy of the library, which
# must offer exactly the same interface. abidiff already leaves out the
# harmless differences (declarations, typedef spellings) between the two
# compilers' debug information; any change it still reports fails the
# stage, because hosts allocate CBWState themselves and even a change it
# rates compatible (a record that grows) breaks them. A deliberate change:
# bash tools/abi/update-baseline.sh (see docs/testing.md).
set -euo pipefail
status=0
builds=(g++:blockdsp clang++:blockdsp)
[ "$(uname -m)" = x86_64 ] && builds+=(g++:blockdsp_v3)
for build in "${builds[@]}"; do
  cxx=${build%%:*}
  target=${build#*:}
  out=build/ci-abi-$cxx-$target
  rm -rf "$out"
  mkdir -p "$out"
  bash tools/abi/dump.sh "$out" "$cxx" "$target"
  if diff -u abi/symbols.txt "$out/symbols.txt"; then
    echo "$cxx $target: exported symbols match abi/symbols.txt"
  else
    echo "$cxx $target: exported symbols differ from abi/symbols.txt"
    status=1
  fi
  rc=0
  abidiff abi/blockdsp.abi "$out/blockdsp.abi" || rc=$?
  if [ "$rc" -eq 0 ]; then
    echo "$cxx $target: ABI matches abi/blockdsp.abi"
  else
    echo "$cxx $target: abidiff reports an ABI change (exit status $rc)"
    status=1
  fi
done
exit "$status"
