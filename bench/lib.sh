# Helpers for the scripts in this folder; sourced, not run.

# idlest_cpu: the CPU that was idlest over the last half second; other work
# on the same core would land in the measurements.
idlest_cpu() {
  local a b
  a=$(grep '^cpu[0-9]' /proc/stat)
  sleep 0.5
  b=$(grep '^cpu[0-9]' /proc/stat)
  paste <(echo "$a") <(echo "$b") | awk '
    { t = 0; for (i = 2; i <= 11; i++) t += $(i + 11) - $i
      idle = ($16 - $5) / (t > 0 ? t : 1)
      if (idle > best) { best = idle; cpu = substr($1, 4) } }
    END { print cpu + 0 }'
}

# pinned_cpu: $BLOCKDSP_BENCH_CPU if set, else the idlest CPU; empty when
# the run cannot be pinned (no taskset).
pinned_cpu() {
  command -v taskset >/dev/null || return 0
  if [ -n "${BLOCKDSP_BENCH_CPU:-}" ]; then
    echo "$BLOCKDSP_BENCH_CPU"
  elif [ -r /proc/stat ]; then
    idlest_cpu
  else
    echo 0
  fi
}

# cpu_model: the first CPU's model name from /proc/cpuinfo, with its family
# and model numbers (a virtual machine may show only a generic name).
cpu_model() {
  awk -F': *' '
    /^$/ { exit }
    /^model name/ { name = $2 } /^cpu family/ { fam = $2 } /^model\t/ { mod = $2 }
    END {
      if (name == "") name = "unknown"
      if (fam != "" && mod != "") name = name " (family " fam ", model " mod ")"
      print name
    }' /proc/cpuinfo 2>/dev/null || echo unknown
}

# loader_pick DIR: the library file of the build in DIR that the dynamic
# loader would pick on this CPU: the first glibc-hwcaps subdirectory it
# lists as supported that the build has, else the portable copy. The build
# keeps each copy under a root of its own (hwcaps-v4/ for x86-64-v4,
# hwcaps/ for x86-64-v3; cmake/features/21-hwcaps.cmake).
loader_pick() {
  local dir=$1 level root
  while read -r level; do
    for root in hwcaps-v4 hwcaps; do
      if [ -f "$dir/$root/glibc-hwcaps/$level/libblockdsp.so.1" ]; then
        echo "$dir/$root/glibc-hwcaps/$level/libblockdsp.so.1"
        return
      fi
    done
  done < <(supported_levels)
  echo "$dir/libblockdsp.so.1"
}

# supported_levels: the glibc-hwcaps subdirectories the loader lists as
# supported on this CPU, in its order of priority (none without ld.so).
supported_levels() {
  command -v ld.so >/dev/null || return 0
  ld.so --help 2>/dev/null |
    sed -n 's/^  *\([^ ]*\) (supported, searched)$/\1/p'
}

# copy_file DIR COPY: the library file of one copy of the build in DIR:
# baseline (the portable copy), v3 (x86-64-v3), v4 (x86-64-v4) or v4-on-v3
# (the 16-lane kernels built for x86-64-v3, a test build). Empty for an
# unknown name. Where this CPU lacks the copy's level, it says so: the A/B
# tool then times only the cases whose code runs here.
copy_file() {
  local dir=$1 level file
  case "$2" in
    baseline) echo "$dir/libblockdsp.so.1"; return ;;
    v3) level=x86-64-v3 file=$dir/hwcaps/glibc-hwcaps/x86-64-v3 ;;
    v4) level=x86-64-v4 file=$dir/hwcaps-v4/glibc-hwcaps/x86-64-v4 ;;
    v4-on-v3) level=x86-64-v3 file=$dir/hwcaps-v4-on-v3/glibc-hwcaps/x86-64-v3 ;;
    *) return 0 ;;
  esac
  if ! supported_levels | grep -qx "$level"; then
    echo "note: this CPU (or loader) lacks $level: the $2 copy is timed" \
      "only in the cases whose code needs none of it" >&2
  fi
  echo "$file/libblockdsp.so.1"
}

# configure_and_build SOURCE BUILD [cmake args...] [--target T...]: a
# Release build of the tree in SOURCE in BUILD, without tests or examples,
# quietly; of the targets after --target only, if given.
configure_and_build() {
  local src=$1 dir=$2 args=() targets=()
  shift 2
  while [ $# -gt 0 ] && [ "$1" != --target ]; do
    args+=("$1")
    shift
  done
  [ $# -gt 0 ] && targets=("$@")
  cmake -S "$src" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DBLOCKDSP_TESTS=OFF -DBLOCKDSP_EXAMPLES=OFF "${args[@]}" >/dev/null
  cmake --build "$dir" -j "${BLOCKDSP_JOBS:-4}" "${targets[@]}" >/dev/null
}

# export_revision COMMIT DIR [PREPARE]: the tree of COMMIT in DIR/src, once:
# exported into DIR/src.part, handed to the function PREPARE (if given) to
# change there, then renamed, so that an interrupted export is redone.
export_revision() {
  local commit=$1 dir=$2 prepare=${3:-}
  [ -f "$dir/src/CMakeLists.txt" ] && return
  rm -rf "$dir/src" "$dir/src.part"
  mkdir -p "$dir/src.part"
  git archive "$commit" | tar -x -C "$dir/src.part"
  [ -n "$prepare" ] && "$prepare" "$dir/src.part"
  mv "$dir/src.part" "$dir/src"
}
