#!/usr/bin/env bash
# Differential fuzzing: builds the libFuzzer targets with Clang and runs
# each for BLOCKDSP_FUZZ_SECONDS (default 60), both at once, starting from
# the committed seeds in fuzz/corpus/. Any finding (a mismatch with the
# scalar model, a guard-page fault, a sanitizer report) fails the stage and
# leaves the input that caused it in build/ci-fuzz/artifacts/.
set -euo pipefail
dir=build/ci-fuzz
seconds=${BLOCKDSP_FUZZ_SECONDS:-60}
cmake -S . -B "$dir" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DBLOCKDSP_WERROR=ON \
  -DBLOCKDSP_FUZZ=ON -DBLOCKDSP_TESTS=OFF -DBLOCKDSP_EXAMPLES=OFF >/dev/null
cmake --build "$dir" -j "${BLOCKDSP_JOBS:-2}" --target fuzz_filters fuzz_buffers

mkdir -p "$dir/artifacts"
pids=()
for target in filters buffers; do
  work="$dir/corpus-$target"
  rm -rf "$work"
  mkdir -p "$work"
  cp fuzz/corpus/$target/* "$work/"
  "$dir/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$dir/artifacts/$target-" "$work" \
    >"$dir/fuzz_$target.log" 2>&1 &
  pids+=($!)
done
status=0
for i in 0 1; do
  wait "${pids[$i]}" || status=1
done
for target in filters buffers; do
  log="$dir/fuzz_$target.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  files=$(find "$dir/corpus-$target" -type f | wc -l)
  echo "fuzz_$target: ${runs:-?} executions in ${seconds} s, corpus $files files"
  if grep -qE 'ERROR|MISMATCH|FAILURE|deadly signal' "$log"; then
    status=1
    grep -E -A30 'ERROR|MISMATCH|FAILURE|deadly signal' "$log" | head -60
  fi
done
exit "$status"
