#!/usr/bin/env bash
# Builds the benchmark suite with its peers and runs every benchmark once at
# the smallest size, against both copies of the library, and the A/B
# comparison in its smoke form, so that they keep building and running.
# Nothing here measures or judges speed.
set -euo pipefail
dir=build/ci-bench
cmake -S . -B "$dir" -G Ninja -DBLOCKDSP_WERROR=ON -DBLOCKDSP_TESTS=OFF \
  -DBLOCKDSP_EXAMPLES=OFF -DBLOCKDSP_BENCH=ON >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}"
if [ ! -x "$dir/bench/blockdsp_bench" ]; then
  echo "the benchmark suite was not built (is libbenchmark-dev installed?)" >&2
  exit 1
fi
"$dir/bench/blockdsp_bench" --smoke --benchmark_format=csv >/dev/null
if [ -d "$dir/hwcaps" ]; then
  LD_LIBRARY_PATH="$dir/hwcaps" "$dir/bench/blockdsp_bench" --smoke \
    --benchmark_format=csv >/dev/null
fi
# The table script too, on the smoke run.
BLOCKDSP_BENCH_BUILD="$dir" bash bench/compare.sh --smoke >/dev/null
# The A/B comparison: the tool on two files of the loader's copy, then the
# script on this commit (exported and built once) against this build.
source bench/lib.sh
lib=$(loader_pick "$dir")
mkdir -p "$dir/ab-copy"
cp "$lib" "$dir/ab-copy/libblockdsp.so.1"
"$dir/bench/blockdsp_ab_compare" --smoke "$lib" \
  "$dir/ab-copy/libblockdsp.so.1" >/dev/null
if git rev-parse --verify --quiet HEAD >/dev/null; then
  # Two runs, so that the summary over runs is read and printed too; it
  # must have found the cases' lines.
  summary=$(BLOCKDSP_AB_CURRENT="$dir" BLOCKDSP_JOBS="${BLOCKDSP_JOBS:-2}" \
    bash bench/ab_compare.sh --runs 2 HEAD --smoke | tail -1)
  [[ $summary =~ of\ [1-9][0-9]*\ cases ]] || {
    echo "ab_compare.sh --runs: no cases summarised: $summary" >&2
    exit 1
  }
  # Two copies of this build side by side: the v3 copy against the baseline
  # one, the v4 copy against the v3 one. Where the CPU lacks the newer
  # copy's level, only the cases whose code runs here are timed: for the v4
  # copy, its blocks below the 16-lane threshold (Amp of 16 samples among
  # them), which run the v3 copy's code.
  for pair in "baseline v3 x86-64-v3" "v3 v4 x86-64-v4"; do
    read -r old new level <<<"$pair"
    if ! supported_levels | grep -qx x86-64-v3; then
      echo "skipped: ab_compare.sh --copies $old $new: this CPU lacks x86-64-v3"
      continue
    fi
    supported_levels | grep -qx "$level" ||
      echo "ab_compare.sh --copies $old $new: this CPU lacks $level," \
        "so the cases where the $new copy runs an instruction of it are" \
        "not timed"
    cases=$(BLOCKDSP_AB_CURRENT="$dir" BLOCKDSP_JOBS="${BLOCKDSP_JOBS:-2}" \
      bash bench/ab_compare.sh --copies "$old" "$new" --sizes 16 --aligned \
      --smoke | grep -c '^Amp  *16 aligned' || true)
    [ "$cases" = 1 ] || {
      echo "ab_compare.sh --copies $old $new --sizes 16 --aligned: no" \
        "single case of Amp at 16 samples" >&2
      exit 1
    }
  done
  # The placement floor: this commit built as it is and moved, once each.
  floor=$(BLOCKDSP_AB_CURRENT="$dir" BLOCKDSP_JOBS="${BLOCKDSP_JOBS:-2}" \
    bash bench/ab_compare.sh --placement 64 HEAD --smoke | tail -1)
  [[ $floor =~ of\ [1-9][0-9]*\ cases ]] || {
    echo "ab_compare.sh --placement: no summary: $floor" >&2
    exit 1
  }
else
  echo "not a git checkout: bench/ab_compare.sh skipped"
fi
# The llvm-mca estimates for an Intel core still come out (figures printed,
# never judged).
python3 tools/llvm-mca/x86_64_kernel_throughput.py --cpu icelake-server --check
echo "benchmarks: all ran once"
