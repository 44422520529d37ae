#!/usr/bin/env bash
# Differential fuzzing: builds the libFuzzer targets with Clang and runs
# each for BLOCKDSP_FUZZ_SECONDS (default 60), two at a time, starting from
# the committed seeds in fuzz/corpus/. The *_v3 targets fuzz the x86-64-v3
# copy of the library, fuzz_buffers_v4_on_v3 the 16-lane kernels of the
# x86-64-v4 copy built for x86-64-v3; they run only on a CPU with AVX2 and
# FMA. Any finding (a mismatch with the scalar model, a guard-page fault, a
# sanitizer report) fails the stage and leaves the input that caused it in
# build/ci-fuzz/artifacts/.
set -euo pipefail
dir=build/ci-fuzz
seconds=${BLOCKDSP_FUZZ_SECONDS:-60}
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBLOCKDSP_WERROR=ON \
  -DBLOCKDSP_FUZZ=ON -DBLOCKDSP_TESTS=OFF -DBLOCKDSP_EXAMPLES=OFF >/dev/null

targets=(fuzz_filters fuzz_buffers)
if grep -qw avx2 /proc/cpuinfo && grep -qw fma /proc/cpuinfo; then
  # fuzz_buffers_v4_on_v3: the 16-lane kernels of the x86-64-v4 copy, as
  # pairs of AVX2 vectors.
  targets+=(fuzz_filters_v3 fuzz_buffers_v3 fuzz_buffers_v4_on_v3)
else
  echo "this CPU lacks AVX2/FMA: the x86-64-v3 targets are not run"
fi
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}" --target "${targets[@]}"

# run_target NAME: fuzzes NAME from its seeds in a corpus directory of its
# own; the exit status is libFuzzer's (non-zero on a finding).
run_target() {
  local target=$1
  local seeds=${target#fuzz_}
  seeds=${seeds%%_v*}
  local work="$dir/corpus-$target"
  rm -rf "$work"
  mkdir -p "$work"
  cp fuzz/corpus/"$seeds"/* "$work/"
  "$dir/fuzz/$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$target-" "$work" \
    >"$dir/$target.log" 2>&1
}

mkdir -p "$dir/artifacts"
status=0
for ((i = 0; i < ${#targets[@]}; i += 2)); do
  pids=()
  for target in "${targets[@]:i:2}"; do
    run_target "$target" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do
    wait "$pid" || status=1
  done
done
for target in "${targets[@]}"; do
  log="$dir/$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  files=$(find "$dir/corpus-$target" -type f | wc -l)
  echo "$target: ${runs:-?} executions in $seconds s, corpus $files files"
  if grep -qE 'ERROR|MISMATCH|FAILURE|deadly signal' "$log"; then
    status=1
    grep -E -A30 'ERROR|MISMATCH|FAILURE|deadly signal' "$log" | head -60
  fi
done
exit "$status"
