#!/usr/bin/env bash
# The plugins in real hosts. sox (its ladspa effect), applyplugin and
# lv2apply each filter test files through every plugin, and the output must
# equal blockdsp-filter's for the same settings, bit for bit (float files;
# applyplugin writes 16-bit files, compared with blockdsp-filter's 16-bit
# output). sox runs again with other processing buffer sizes, which change
# the host's block size, and must give the same bits. analyseplugin and
# lv2info must list every plugin and port with the intended ranges (the
# files in tests/plugins/hosts/), and lv2_validate (sord_validate with the
# LV2 schemas) must accept the bundle. Then the blockdsp-plugins .deb is
# built and checked, installed with libblockdsp1, and sox and lv2apply run
# again against the installed copies.
set -euo pipefail
top=build/ci-plugins
rm -rf "$top"
mkdir -p "$top"
top=$(cd "$top" && pwd)
expected=$PWD/tests/plugins/hosts
cmake -S . -B "$top/build" -G Ninja -DBLOCKDSP_WERROR=ON -DBLOCKDSP_TESTS=OFF \
  -DBLOCKDSP_EXAMPLES=OFF >/dev/null
cmake --build "$top/build" -j "${BLOCKDSP_JOBS:-2}" >/dev/null
plugin=$top/build/lv2/blockdsp.lv2/blockdsp.so
filter=$top/build/tools/blockdsp-filter/blockdsp-filter
test -f "$plugin" || { echo "the plugins were not built" >&2; exit 1; }
test -x "$filter" || { echo "blockdsp-filter was not built" >&2; exit 1; }
export LV2_PATH=$top/build/lv2:/usr/lib/lv2
work=$top/files
mkdir -p "$work"

# Test files: 3 s of repeatable noise at 48 kHz, mono and stereo, as 32-bit
# float and as 16-bit.
for ch in 1 2; do
  sox -R -n -e floating-point -b 32 -r 48000 -c $ch "$work/in$ch.wav" \
    synth 3 whitenoise vol 0.5
  sox -R -n -b 16 -r 48000 -c $ch "$work/in${ch}-16.wav" \
    synth 3 whitenoise vol 0.5
done

# The samples of a sound file, as raw 32-bit floats (or 16-bit integers).
samples() { sox "$1" -t "${2:-f32}" - 2>/dev/null; }
same() {  # DESCRIPTION EXPECTED ACTUAL [TYPE]
  if ! cmp -s <(samples "$2" "${4:-f32}") <(samples "$3" "${4:-f32}"); then
    echo "FAILED: $1: the samples differ from blockdsp-filter's" >&2
    exit 1
  fi
}

# label, blockdsp-filter option, LADSPA control values, LV2 controls.
plugins=(
  "lowpass         --lowpass    1000      frequency=1000"
  "highpass        --highpass   300       frequency=300"
  "bandpass        --bandpass   1000,200  frequency=1000,bandwidth=200"
  "bandreject      --bandreject 1000,200  frequency=1000,bandwidth=200"
)
checks=0
for entry in "${plugins[@]}"; do
  read -r kind option values controls <<<"$entry"
  for ch in 1 2; do
    layout=$([ $ch -eq 1 ] && echo mono || echo stereo)
    label=${kind}_$layout
    uri=urn:blockdsp:plugins:$label
    # shellcheck disable=SC2086
    "$filter" "$work/in$ch.wav" "$work/ref-$label.wav" $option ${values//,/ }
    "$filter" "$work/in${ch}-16.wav" "$work/ref16-$label.wav" $option \
      ${values//,/ }
    sox "$work/in$ch.wav" "$work/sox-$label.wav" ladspa "$plugin" "$label" \
      ${values//,/ }
    same "sox ladspa $label" "$work/ref-$label.wav" "$work/sox-$label.wav"
    for buffer in 17 100 1031 65536; do
      sox --buffer $buffer "$work/in$ch.wav" "$work/sox-$label-$buffer.wav" \
        ladspa "$plugin" "$label" ${values//,/ }
      same "sox --buffer $buffer ladspa $label" "$work/ref-$label.wav" \
        "$work/sox-$label-$buffer.wav"
    done
    applyplugin "$work/in${ch}-16.wav" "$work/apply-$label.wav" "$plugin" \
      "$label" ${values//,/ } >/dev/null
    same "applyplugin $label" "$work/ref16-$label.wav" \
      "$work/apply-$label.wav" s16
    lv2args=()
    for c in ${controls//,/ }; do lv2args+=(-c "${c%%=*}" "${c#*=}"); done
    lv2apply -i "$work/in$ch.wav" -o "$work/lv2-$label.wav" "${lv2args[@]}" \
      "$uri" 2>/dev/null
    same "lv2apply $label" "$work/ref-$label.wav" "$work/lv2-$label.wav"
    checks=$((checks + 7))
  done
done
echo "-- hosts: $checks outputs equal blockdsp-filter's (sox, applyplugin, lv2apply)"

# What the hosts list. Paths of this build are replaced by BUNDLE.
analyseplugin "$plugin" >"$work/analyseplugin.txt"
diff -u "$expected/analyseplugin.txt" "$work/analyseplugin.txt"
for uri in $(lv2ls | grep '^urn:blockdsp:plugins:'); do
  lv2info "$uri" 2>/dev/null
done | sed "s|file://$top/build/lv2/blockdsp.lv2/|BUNDLE/|" >"$work/lv2info.txt"
diff -u "$expected/lv2info.txt" "$work/lv2info.txt"
# lv2info does not print units: every frequency and bandwidth port (12) is
# in hertz, every latency port (8) in frames.
ttl=$top/build/lv2/blockdsp.lv2/blockdsp.ttl
test "$(grep -c 'units:unit units:hz ;' "$ttl")" -eq 12
test "$(grep -c 'units:unit units:frame$' "$ttl")" -eq 8
echo "-- analyseplugin and lv2info list the 8 plugins as expected"
lv2_validate "$top/build/lv2/blockdsp.lv2/manifest.ttl" \
  "$top/build/lv2/blockdsp.lv2/blockdsp.ttl" >"$work/validate.txt" 2>&1 || {
  cat "$work/validate.txt" >&2
  exit 1
}
grep -q '^Found 0 errors' "$work/validate.txt" || {
  cat "$work/validate.txt" >&2
  exit 1
}
echo "-- lv2_validate: $(grep '^Found' "$work/validate.txt")"

# Installed under a prefix (the runtime and plugins components): each copy
# finds the prefix's library through its run path, from the LADSPA link as
# from the bundle.
prefix=$top/prefix
for component in runtime plugins; do
  cmake --install "$top/build" --prefix "$prefix" --component $component \
    >/dev/null
done
readelf -d "$prefix/lib/lv2/blockdsp.lv2/blockdsp.so" |
  grep -q 'R.*PATH.*\[\$ORIGIN/\.\./\.\.:\$ORIGIN/\.\.\]'
sox "$work/in2.wav" "$work/prefix-sox.wav" ladspa \
  "$prefix/lib/ladspa/blockdsp.so" lowpass_stereo 1000
same "sox ladspa from the prefix" "$work/ref-lowpass_stereo.wav" \
  "$work/prefix-sox.wav"
LV2_PATH=$prefix/lib/lv2:/usr/lib/lv2 lv2apply -i "$work/in1.wav" \
  -o "$work/prefix-lv2.wav" -c frequency 1000 \
  urn:blockdsp:plugins:lowpass_mono 2>/dev/null
same "lv2apply from the prefix" "$work/ref-lowpass_mono.wav" \
  "$work/prefix-lv2.wav"
echo "-- installed under a prefix: sox and lv2apply load the plugins"

# The Debian package.
(cd "$top/build" && cpack -G DEB >cpack.log 2>&1) || {
  cat "$top/build/cpack.log" >&2
  exit 1
}
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$top/build/CMakeCache.txt")
deb=("$top"/build/packages/blockdsp-plugins_"$version"_*.deb)
runtime=("$top"/build/packages/libblockdsp1_"$version"_*.deb)
dpkg-deb -f "${deb[0]}" Depends | grep -q "libblockdsp1 (= $version)"
contents=$(dpkg-deb -c "${deb[0]}" | awk '{print $6, $7, $8}' | sed 's/ *$//' |
           grep -v '/$' | grep -v '^\./usr/share/doc/blockdsp-plugins/' | sort)
wanted="./usr/lib/ladspa/blockdsp.so -> ../lv2/blockdsp.lv2/blockdsp.so
./usr/lib/lv2/blockdsp.lv2/blockdsp.so
./usr/lib/lv2/blockdsp.lv2/blockdsp.ttl
./usr/lib/lv2/blockdsp.lv2/manifest.ttl"
if [ "$contents" != "$wanted" ]; then
  printf 'blockdsp-plugins holds:\n%s\n' "$contents" >&2
  exit 1
fi
echo "-- blockdsp-plugins: $(dpkg-deb -f "${deb[0]}" Depends)"

if [ "$(id -u)" -ne 0 ]; then
  echo "-- skipped installing the .deb files: needs root"
  exit 0
fi
if dpkg-query -W -f='${Status}' libblockdsp1 2>/dev/null |
     grep -q 'install ok installed'; then
  echo "-- skipped installing the .deb files: libblockdsp1 is installed"
  exit 0
fi
apt_get() {
  env DEBIAN_FRONTEND=noninteractive \
    apt-get -o DPkg::Lock::Timeout=300 -y -qq "$@" >/dev/null
}
trap 'apt_get remove --purge blockdsp-plugins libblockdsp1 || true' EXIT
apt_get install "${runtime[0]}" "${deb[0]}"
unset LV2_PATH
for entry in "${plugins[@]}"; do
  read -r kind option values controls <<<"$entry"
  label=${kind}_stereo
  # By name, found in the standard LADSPA path, and by its installed path.
  LADSPA_PATH=/usr/lib/ladspa sox "$work/in2.wav" \
    "$work/installed-$label.wav" ladspa blockdsp "$label" ${values//,/ }
  same "installed sox ladspa $label" "$work/ref-$label.wav" \
    "$work/installed-$label.wav"
  sox "$work/in2.wav" "$work/installed-path-$label.wav" \
    ladspa /usr/lib/ladspa/blockdsp.so "$label" ${values//,/ }
  same "installed sox ladspa (path) $label" "$work/ref-$label.wav" \
    "$work/installed-path-$label.wav"
  lv2args=()
  for c in ${controls//,/ }; do lv2args+=(-c "${c%%=*}" "${c#*=}"); done
  lv2apply -i "$work/in2.wav" -o "$work/installed-lv2-$label.wav" \
    "${lv2args[@]}" "urn:blockdsp:plugins:$label" 2>/dev/null
  same "installed lv2apply $label" "$work/ref-$label.wav" \
    "$work/installed-lv2-$label.wav"
done
# listplugins finds all eight in the standard path.
test "$(LADSPA_PATH=/usr/lib/ladspa listplugins 2>/dev/null |
        grep -c '^	blockdsp .* ([0-9]*/[a-z]*_[a-z]*)$')" -eq 8
# The installed copies were the ones loaded: the bundle is found in the
# system's LV2 path only.
lv2info urn:blockdsp:plugins:lowpass_mono | grep -q 'Binary: *file:///usr/lib/lv2/blockdsp.lv2/blockdsp.so'
echo "-- installed package: sox (by name and path) and lv2apply match blockdsp-filter"
