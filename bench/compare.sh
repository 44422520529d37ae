#!/usr/bin/env bash
# Builds the benchmark suite (Release) and prints one table: for every
# processing function and block size, our time per frame (filters, mixing)
# or sample (buffer operations) and, for each peer, its time and the ratio
# ours/peer (below 1: ours is faster), each the median of paired rounds.
# Above the table: the CPU model, the core clock from both chains, and the
# vector width and rates of the probes that set the L1 bound.
#
# usage: bench/compare.sh [--baseline] [--smoke] [benchmark options...]
#   --baseline  measure the portable copy even where the loader would pick
#               the x86-64-v3 copy (the default measures the loader's pick)
#   --smoke     each benchmark once at the smallest size (a build check)
# BLOCKDSP_BENCH_CPU pins the run to one CPU (default: the idlest one).
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

baseline=0
args=()
for a in "$@"; do
  case "$a" in
    --baseline) baseline=1 ;;
    *) args+=("$a") ;;
  esac
done

build=${BLOCKDSP_BENCH_BUILD:-build/bench}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBLOCKDSP_TESTS=OFF -DBLOCKDSP_EXAMPLES=OFF -DBLOCKDSP_BENCH=ON >/dev/null
cmake --build "$build" >/dev/null
if [ ! -x "$build/bench/blockdsp_bench" ]; then
  echo "Google Benchmark (libbenchmark-dev) not found: nothing to run" >&2
  exit 1
fi

out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
run=("$build/bench/blockdsp_bench" --benchmark_format=csv "${args[@]}")
cpu=$(pinned_cpu)
[ -n "$cpu" ] && run=(taskset -c "$cpu" "${run[@]}")
# The loader looks for glibc-hwcaps/<level>/ under each library path entry,
# as it does under an installed <libdir>: the x86-64-v4 copy's root first,
# then the x86-64-v3 one's, so it takes the highest level this CPU runs.
if [ "$baseline" = 0 ]; then
  LD_LIBRARY_PATH="$build/hwcaps-v4:$build/hwcaps${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" \
    "${run[@]}" >"$out" 2>"$err"
else
  "${run[@]}" >"$out" 2>"$err"
fi

lib=$(sed -n 's/^blockdsp: //p' "$err" | head -n1)
echo "machine: $(cpu_model), $(nproc --all) CPUs"
echo "library: ${lib#"$PWD/"}"
sed -n 's/^volk_machine: /VOLK dispatch: /p' "$err"
sed -n 's/^clock: /clock: /p' "$err"
sed -n 's/^l1_probes: /L1 bound measured with /p' "$err"
[ -n "${cpu:-}" ] && echo "pinned to CPU $cpu"
echo "cells: peer ns per unit (ours/peer); unit: frame for BW_* and AddM2S/AddS2S, else sample"
awk -F, '
  NR == 1 { next }
  {
    gsub(/"/, "", $1)
    split($1, p, "/")
    key = p[1] "/" p[2]
    if (!(key in seen)) {
      seen[key] = 1; order[++n] = key; fn[key] = p[1]; sz[key] = p[2]
      ours[key] = $11  # from the first pairing
    }
    peer = p[3]
    if (peer == "memset") peer = "memcpy"
    if (peer == "chain_fma") peer = "chainfma"
    cell[key, peer] = sprintf("%.3g (%.2f)", $12, $13)
  }
  END {
    np = split("plain liquid volk chain chainfma mono memcpy L1", peers, " ")
    hdr = sprintf("%-19s %8s %8s", "function", "size", "ours ns")
    for (i = 1; i <= np; i++) hdr = hdr sprintf(" %-15s", peers[i] == "memcpy" ? "memcpy/memset" : (peers[i] == "chainfma" ? "chain (FMA)" : peers[i]))
    print hdr
    for (k = 1; k <= n; k++) {
      key = order[k]
      line = sprintf("%-19s %8s %8.3g", fn[key], sz[key], ours[key])
      for (i = 1; i <= np; i++) {
        c = ((key, peers[i]) in cell) ? cell[key, peers[i]] : "-"
        line = line sprintf(" %-15s", c)
      }
      print line
    }
  }' "$out"
grep '^note: ' "$err" | sort -u || true
