#!/usr/bin/env bash
# How far where the code lands moves the A/B ratios by itself: builds one
# revision twice, once as it is and once with its buffer functions moved
# SHIFT bytes further into the library (a padding function linked before
# them, the code itself unchanged), and times the one against the other
# with the A/B tool. Ratios away from 1 here are placement alone: a change
# whose ratios stay within them has not been shown slower or faster.
#
# usage: bench/placement_floor.sh [--baseline] [--shift BYTES] [REV] [options...]
#   REV         the revision to build (default HEAD)
#   --baseline  the portable copies; by default the copy the loader picks
#   --shift     the move, a multiple of 64 (default 192)
#   options     for blockdsp_ab_compare: --sweeps N, --layout K, --only TEXT...
# BLOCKDSP_BENCH_CPU pins the run to that CPU (default: the idlest one).
#
# Example: bash bench/placement_floor.sh --shift 128 6069af5 --layout 2
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

baseline=0
shift_bytes=192
while [ $# -gt 0 ]; do
  case "$1" in
    --baseline) baseline=1 ;;
    --shift)
      [[ ${2:-} =~ ^[0-9]+$ ]] && [ $(($2 % 64)) = 0 ] && [ "$2" -gt 0 ] || {
        echo "placement_floor.sh: --shift needs a positive multiple of 64" >&2
        exit 2
      }
      shift_bytes=$2
      shift
      ;;
    *) break ;;
  esac
  shift
done
rev=HEAD
if [ $# -gt 0 ] && [[ $1 != -* ]]; then
  rev=$1
  shift
fi
commit=$(git rev-parse --verify --quiet "$rev^{commit}") || {
  echo "placement_floor.sh: not a revision: $rev" >&2
  exit 2
}

# add_padding TREE: a padding function of $shift_bytes bytes, never
# called, first among the buffer sources by name, so linked before them.
add_padding() {
  cat >"$1/src/buffers/000_placement_pad.cpp" <<EOF
// $shift_bytes bytes of padding, never called: it only moves what follows.
extern "C" __attribute__((used, visibility("hidden"), aligned(64))) void
blockdsp_placement_pad() {
  asm volatile(".skip $((shift_bytes - 1)), 0x90");
}
EOF
}

pick() {  # BUILD: the library file to load
  if [ "$baseline" = 1 ]; then
    echo "$1/libblockdsp.so.1"
  else
    loader_pick "$1"
  fi
}

short=$(git rev-parse --short "$commit")
echo "building $short as it is and moved by $shift_bytes bytes" >&2
for moved_by in 0 "$shift_bytes"; do
  dir=build/placement/$commit-$moved_by
  export_revision "$commit" "$dir" "$([ "$moved_by" = 0 ] || echo add_padding)"
  configure_and_build "$dir/src" "$dir/build" -DBLOCKDSP_BENCH=OFF
done
tool=build/ab/current
echo "building the A/B tool" >&2
configure_and_build . "$tool" -DBLOCKDSP_BENCH=ON

as_is=$(pick "build/placement/$commit-0/build")
moved=$(pick "build/placement/$commit-$shift_bytes/build")
echo "the same code of $short: moved by $shift_bytes bytes / as it is"
run=("$tool/bench/blockdsp_ab_compare" "$@" "$as_is" "$moved")
cpu=$(pinned_cpu)
if [ -n "$cpu" ]; then
  echo "pinned to CPU $cpu"
  run=(taskset -c "$cpu" "${run[@]}")
fi
"${run[@]}"
