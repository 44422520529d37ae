#!/usr/bin/env bash
# Regenerates the committed ABI baseline (abi/blockdsp.abi, abi/symbols.txt)
# from a GCC build of the current sources. Run it only for a deliberate
# interface change, and review `git diff abi/` before committing.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=build/abi-baseline
rm -rf "$out"
mkdir -p "$out"
bash tools/abi/dump.sh "$out" g++
cp "$out/blockdsp.abi" "$out/symbols.txt" abi/
echo "updated abi/blockdsp.abi and abi/symbols.txt"
