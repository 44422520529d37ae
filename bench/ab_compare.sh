#!/usr/bin/env bash
# Paired A/B comparison of the library at OLD_REV against the current tree
# (uncommitted changes included): builds both (Release, same compiler), then
# times every exported function through each in alternating short rounds,
# pinned to one CPU, and prints per case the median of the per-round ratios
# new/old (below 1: the current tree is faster) with their interquartile
# range, marking ratios above 1.02. Takes about 4 s once both are built.
# With --copies it compares two copies of one build instead, and with
# --placement one revision's code against itself moved further into the
# library.
#
# usage: bench/ab_compare.sh [--baseline] [--runs N] OLD_REV [options...]
#        bench/ab_compare.sh [--runs N] --copies OLD NEW [REV] [options...]
#        bench/ab_compare.sh [--baseline] [--runs N] --placement BYTES [REV]
#                            [options...]
#   OLD_REV     any revision git knows: a commit, branch, tag, HEAD~3...
#   --baseline  compare the portable copies; by default each build's copy
#               that the loader picks on this CPU (glibc-hwcaps)
#   --copies OLD NEW
#               two copies of one build, loaded side by side: baseline (the
#               portable copy), v3 (x86-64-v3), v4 (x86-64-v4) or v4-on-v3
#               (the 16-lane kernels built for x86-64-v3, a test build);
#               "new/old" is then NEW's time over OLD's. The build is the
#               current tree's, or REV's when one is given. A copy for a
#               level this CPU lacks is timed where its code runs here
#               (the v4 copy below its 16-lane threshold: the v3 copy's
#               code); the other cases are listed as not timed
#   --placement BYTES
#               how far placement alone moves the ratios: REV (default
#               HEAD) built twice, as it is and with its buffer functions
#               moved BYTES (a multiple of 64) further into the library by
#               a padding function linked before them, never called; "new/
#               old" is the moved build's time over the other's. A change
#               whose ratios stay within these has not been shown slower
#               or faster
#   --runs N    N runs, each a process of its own with its buffers placed
#               differently (run k: --layout k), and per case the median of
#               their ratios with the lowest and highest: where a case's
#               buffers and code land moves one run's ratio for a case by a
#               few per cent
#   options     for blockdsp_ab_compare: --sweeps N (default 30),
#               --rounds N (15), --round-us U (50), --only TEXT (functions
#               whose name contains TEXT), --sizes LIST (block sizes,
#               default 64,256,2048), --aligned (aligned buffers only),
#               --mark X (1.02), --smoke
# OLD_REV is exported (git archive) into build/ab/<commit>/ and built there
# once; later runs reuse it. The current tree builds in build/ab/current/, or
# in $BLOCKDSP_AB_CURRENT (a Release build directory of this tree).
# BLOCKDSP_BENCH_CPU pins the run to that CPU (default: the idlest one).
#
# Cases: BW_Work and BW_WorkStereo in modes 3 and 2 at 256 frames; every
# buffer and mixing function at 64, 256 and 2048 samples or frames (or
# --sizes), with both buffers 64-byte aligned and 4 bytes past that
# ("+4 B"); two chains on one block, Copy then Amp ("Copy+Amp") and Zero
# then Add ("Zero+Add"), where the second call reads what the first wrote;
# DSP_Init, DSP_BW_Reset and the four designs, one call each.
#
# Examples:
#   bash bench/ab_compare.sh main                  # this tree against main
#   bash bench/ab_compare.sh HEAD --only AddM2S    # uncommitted changes only
#   bash bench/ab_compare.sh --copies v3 v4 --sizes 16,64,128,256,2048 \
#     --aligned --sweeps 41 --rounds 1             # the v4 copy against v3
#   bash bench/ab_compare.sh --placement 192 6069af5 --layout 1
#                                                  # placement alone
set -euo pipefail
cd "$(dirname "$0")/.."
source bench/lib.sh

baseline=0
runs=1
copies=()
placement=0
while [ $# -gt 0 ]; do
  case "$1" in
    --baseline) baseline=1 ;;
    --placement)
      [[ ${2:-} =~ ^[0-9]+$ ]] && [ $(($2 % 64)) = 0 ] && [ "$2" -gt 0 ] || {
        echo "ab_compare.sh: --placement needs a positive multiple of 64" >&2
        exit 2
      }
      placement=$2
      shift
      ;;
    --runs)
      [[ ${2:-} =~ ^[1-9][0-9]*$ ]] || {
        echo "ab_compare.sh: --runs needs a count" >&2
        exit 2
      }
      runs=$2
      shift
      ;;
    --copies)
      names='^(baseline|v3|v4|v4-on-v3)$'
      [ $# -ge 3 ] && [[ $2 =~ $names ]] && [[ $3 =~ $names ]] || {
        echo "ab_compare.sh: --copies needs two of baseline, v3, v4," \
          "v4-on-v3" >&2
        exit 2
      }
      copies=("$2" "$3")
      shift 2
      ;;
    *) break ;;
  esac
  shift
done
# add_padding TREE: a padding function of $placement bytes, never called,
# first among the buffer sources by name, so linked before them.
add_padding() {
  cat >"$1/src/buffers/000_placement_pad.cpp" <<EOF
// $placement bytes of padding, never called: it only moves what follows.
extern "C" __attribute__((used, visibility("hidden"), aligned(64))) void
blockdsp_placement_pad() {
  asm volatile(".skip $((placement - 1)), 0x90");
}
EOF
}

# compared_library DIR: the library file of the build in DIR that a
# comparison of two builds times: the portable copy with --baseline, else
# the copy the loader picks on this CPU.
compared_library() {
  if [ "$baseline" = 1 ]; then
    echo "$1/libblockdsp.so.1"
  else
    loader_pick "$1"
  fi
}

# build_revision REV: exports the commit REV names into build/ab/<commit>/
# and builds its library there, without the benchmarks (once: later runs
# reuse it); leaves the build folder in $revision_build.
build_revision() {
  local commit
  commit=$(git rev-parse --verify --quiet "$1^{commit}") || {
    echo "ab_compare.sh: not a revision: $1" >&2
    exit 2
  }
  export_revision "$commit" "build/ab/$commit"
  echo "building $(git log -1 --format='%h %s' "$commit" | cut -c1-72)" >&2
  configure_and_build "build/ab/$commit/src" "build/ab/$commit/build" \
    -DBLOCKDSP_BENCH=OFF
  revision_build=build/ab/$commit/build
}

if [ ${#copies[@]} -gt 0 ] && [ "$placement" != 0 ]; then
  echo "ab_compare.sh: --copies and --placement exclude each other" >&2
  exit 2
fi
if [ "$placement" != 0 ]; then
  rev=HEAD
  if [ $# -gt 0 ] && [[ $1 != -* ]]; then
    rev=$1
    shift
  fi
  commit=$(git rev-parse --verify --quiet "$rev^{commit}") || {
    echo "ab_compare.sh: not a revision: $rev" >&2
    exit 2
  }
  short=$(git rev-parse --short "$commit")
  echo "building $short as it is and moved by $placement bytes" >&2
  for moved_by in 0 "$placement"; do
    dir=build/placement/$commit-$moved_by
    export_revision "$commit" "$dir" "$([ "$moved_by" = 0 ] || echo add_padding)"
    configure_and_build "$dir/src" "$dir/build" -DBLOCKDSP_BENCH=OFF
  done
  current=${BLOCKDSP_AB_CURRENT:-build/ab/current}
  echo "building the current tree's A/B tool" >&2
  configure_and_build . "$current" -DBLOCKDSP_BENCH=ON \
    --target blockdsp_ab_compare
  older=$(compared_library "build/placement/$commit-0/build")
  newer=$(compared_library "build/placement/$commit-$placement/build")
  echo "the same code of $short: moved by $placement bytes / as it is"
elif [ ${#copies[@]} -gt 0 ]; then
  [ "$baseline" = 0 ] || {
    echo "ab_compare.sh: --baseline and --copies exclude each other" >&2
    exit 2
  }
  current=${BLOCKDSP_AB_CURRENT:-build/ab/current}
  if [ $# -gt 0 ] && [[ $1 != -* ]]; then
    build_revision "$1"
    shift
    build=$revision_build
    # The current tree's tool times them, with its options.
    echo "building the current tree's A/B tool" >&2
    configure_and_build . "$current" -DBLOCKDSP_BENCH=ON \
      --target blockdsp_ab_compare
  else
    echo "building the current tree" >&2
    configure_and_build . "$current" -DBLOCKDSP_BENCH=ON
    build=$current
  fi
  older=$(copy_file "$build" "${copies[0]}") || exit 2
  newer=$(copy_file "$build" "${copies[1]}") || exit 2
  for f in "$older" "$newer"; do
    [ -f "$f" ] || {
      echo "ab_compare.sh: this build has no $f" >&2
      exit 2
    }
  done
  echo "copies: old ${copies[0]}, new ${copies[1]}"
else
  if [ $# -lt 1 ]; then
    sed -n '2,/^set -e/p' "$0" | sed '$d; s/^# \{0,1\}//' >&2
    exit 2
  fi
  build_revision "$1"
  shift
  current=${BLOCKDSP_AB_CURRENT:-build/ab/current}
  echo "building the current tree" >&2
  configure_and_build . "$current" -DBLOCKDSP_BENCH=ON

  older=$(compared_library "$revision_build")
  newer=$(compared_library "$current")
fi
copy_of() { [[ $1 == */glibc-hwcaps/* ]] && basename "$(dirname "$1")" || echo portable; }
if [ ${#copies[@]} = 0 ] && [ "$placement" = 0 ] &&
  [ "$(copy_of "$older")" != "$(copy_of "$newer")" ]; then
  echo "note: the two builds have different copies for this CPU:" \
    "old $(copy_of "$older"), new $(copy_of "$newer")"
fi
run=("$current/bench/blockdsp_ab_compare" "$@" "$older" "$newer")
cpu=$(pinned_cpu)
if [ -n "$cpu" ]; then
  echo "pinned to CPU $cpu"
  run=(taskset -c "$cpu" "${run[@]}")
fi
if [ "$runs" = 1 ]; then
  "${run[@]}"
  exit
fi
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
for k in $(seq "$runs"); do
  echo "run $k of $runs" >&2
  "${run[@]}" --layout "$k" >"$logs/$k"
done
# The cases that could not run here are the same in every run.
grep '^not timed' "$logs/1" || true
python3 - "$logs" "$runs" <<'PY'
import os, re, statistics, sys
logs, runs = sys.argv[1], int(sys.argv[2])
row = re.compile(r"^(\S+)\s+(\S+)\s+(aligned|\+4 B)?\s*\S+\s+\S+\s+"
                 r"([0-9.]+)\s+\(")
ratios = {}
for k in range(1, runs + 1):
    for line in open(os.path.join(logs, str(k))):
        m = row.match(line)
        if m:
            ratios.setdefault((m[1], m[2], m[3] or ""), []).append(float(m[4]))
print(f"new/old per case over {runs} runs: the median of the runs' ratios "
      "(lowest - highest)")
above = 0
for (name, size, layout), r in ratios.items():
    med = statistics.median(r)
    mark = "  above 1.02" if med > 1.02 else ""
    above += bool(mark)
    print(f"{name:20s} {size:>5s} {layout:8s} {med:7.3f}  "
          f"({min(r):.3f} - {max(r):.3f}){mark}")
print(f"{above} of {len(ratios)} cases above 1.02 in the median of the runs")
PY
