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
#
# Before that, the hosts users run take a table of cases, hosts x rates
# (44.1, 48, 96 and 192 kHz) x plugins, each output compared bit for bit
# with blockdsp-filter's: ffmpeg and GStreamer with both formats, jalv under
# jackd's dummy driver, and PipeWire's filter-chain with both formats in a
# daemon of the stage's own (no session manager; see below). The stage
# prints the table of the cases that passed.
# A table of silence cases (0.1 s of noise, then seconds of zeros) runs
# through ffmpeg and GStreamer with float output: each output must end in
# exact zeros, as blockdsp-filter's does, and equal it; the stage prints
# where each falls silent.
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

# Test files: 3 s of repeatable noise at 48 kHz, mono and stereo (another
# noise in each channel), as 32-bit float and as 16-bit.
for ch in 1 2; do
  noise=$([ $ch -eq 1 ] && echo whitenoise || echo "whitenoise pinknoise")
  # shellcheck disable=SC2086
  sox -R -n -e floating-point -b 32 -r 48000 -c $ch "$work/in$ch.wav" \
    synth 3 $noise vol 0.5
  # shellcheck disable=SC2086
  sox -R -n -b 16 -r 48000 -c $ch "$work/in${ch}-16.wav" \
    synth 3 $noise vol 0.5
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

# The hosts users run, at the common rates: ffmpeg (its ladspa and lv2
# filters) and GStreamer (its LADSPA and LV2 elements) filter files; jalv
# runs the LV2 plugins as JACK clients of jackd's dummy driver, and
# PipeWire's filter-chain runs both formats in a daemon of its own with the
# dummy driver; both play and record in real time. Each case is one host,
# one rate, one plugin and its controls, and its output must equal
# blockdsp-filter's for the same controls, bit for bit. At 96 and 192 kHz
# the controls lie above the 19,845 Hz that 0.45 of 44.1 kHz allows (the
# declared ranges reach 86,400 Hz); at 44.1 and 48 kHz the hosts that take
# files also set the declared upper bound, which each instance clamps to
# 0.45 of its rate, and at every rate GStreamer's elements run with their
# default controls (440 Hz, 100 Hz wide).
compare=$PWD/tests/plugins/hosts/same_samples.py
# The comparisons wait in a queue and run in one process (Python's start
# costs more than a comparison).
queue=$work/comparisons.txt
: >"$queue"
same_wav() {  # DESCRIPTION EXPECTED ACTUAL [same_samples.py options]
  (IFS=$'\t'; echo "$*") >>"$queue"
}
compare_queued() {
  python3 "$compare" --batch "$queue" || exit 1
  : >"$queue"
}

rates=(44100 48000 96000 192000)
kinds=(lowpass highpass bandpass bandreject)
# The controls of each kind at each rate (blockdsp-filter's values).
# shellcheck disable=SC2054
declare -A setting=(
  [44100:lowpass]=1000 [44100:highpass]=300
  [44100:bandpass]=1000,200 [44100:bandreject]=1000,200
  [48000:lowpass]=1000 [48000:highpass]=300
  [48000:bandpass]=1000,200 [48000:bandreject]=1000,200
  [96000:lowpass]=25000 [96000:highpass]=30000
  [96000:bandpass]=20000,5000 [96000:bandreject]=19846,1000
  [192000:lowpass]=60000 [192000:highpass]=80000
  [192000:bandpass]=50000,10000 [192000:bandreject]=40000,4000
)
# The port names of each kind's controls: LADSPA names, LV2 symbols.
declare -A ladspa_names=(
  [lowpass]="Cutoff frequency" [highpass]="Cutoff frequency"
  [bandpass]="Centre frequency,Bandwidth"
  [bandreject]="Centre frequency,Bandwidth"
)
# shellcheck disable=SC2054
declare -A lv2_symbols=(
  [lowpass]=frequency [highpass]=frequency
  [bandpass]=frequency,bandwidth [bandreject]=frequency,bandwidth
)
declare -A passed=()
count() { passed[$1:$2]=$((${passed[$1:$2]:-0} + 1)); }
hosts_dir=$work/hosts
mkdir -p "$hosts_dir/ladspa"
# GStreamer also scans the system's LADSPA folders, and names its elements
# after the file: a link of another name keeps this build's plugins apart
# from an installed copy's.
ln -s "$plugin" "$hosts_dir/ladspa/blockdsp_ci.so"
export GST_REGISTRY=$work/gst-registry.bin
export LADSPA_PATH=$hosts_dir/ladspa
for rate in "${rates[@]}"; do
  # 0.25 s of noise, a different one in each channel, and its left channel;
  # for the real-time hosts the stereo signal between 0.5 s and 0.2 s of
  # silence (whatever the host's start-up and its last partial period
  # take falls in the silence).
  sox -R -n -e floating-point -b 32 -r "$rate" -c 2 "$hosts_dir/in$rate-2.wav" \
    synth 0.25 whitenoise pinknoise vol 0.5
  sox -R "$hosts_dir/in$rate-2.wav" "$hosts_dir/in$rate-1.wav" remix 1
  sox -R -n -e floating-point -b 32 -r "$rate" -c 2 "$hosts_dir/lead$rate.wav" \
    trim 0 0.5
  sox -R -n -e floating-point -b 32 -r "$rate" -c 2 "$hosts_dir/end$rate.wav" \
    trim 0 0.2
  sox -R "$hosts_dir/lead$rate.wav" "$hosts_dir/in$rate-2.wav" \
    "$hosts_dir/end$rate.wav" "$hosts_dir/play$rate.wav"
done

SECONDS=0
# The cases of the hosts that take files: RATE LABEL CONTROLS EXPECTED,
# where CONTROLS are the values the host sets ("-" for none: the defaults)
# and EXPECTED blockdsp-filter's.
file_cases=()
for rate in "${rates[@]}"; do
  top_hz=$((rate * 45 / 100))
  for kind in "${kinds[@]}"; do
    for layout in mono stereo; do
      file_cases+=("$rate ${kind}_$layout ${setting[$rate:$kind]} ${setting[$rate:$kind]}")
    done
    case $kind in
      lowpass | highpass) defaults=440 ;;
      *) defaults=440,100 ;;
    esac
    file_cases+=("$rate ${kind}_mono - $defaults")
    if [ "$rate" -le 48000 ]; then
      case $kind in
        lowpass | highpass) file_cases+=("$rate ${kind}_stereo 86400 $top_hz") ;;
        *) file_cases+=("$rate ${kind}_stereo 86400,86400 $top_hz,$top_hz") ;;
      esac
    fi
  done
done
reference() {  # RATE LABEL VALUES: blockdsp-filter's output file
  local rate=$1 label=$2 values=$3
  local kind=${label%_*} ch
  ch=$([ "${label#*_}" = mono ] && echo 1 || echo 2)
  local out=$hosts_dir/ref-$rate-$label-$values.wav
  if [ ! -f "$out" ]; then
    # shellcheck disable=SC2086
    "$filter" "$hosts_dir/in$rate-$ch.wav" "$out" --$kind ${values//,/ }
  fi
  echo "$out"
}
for entry in "${file_cases[@]}"; do
  read -r rate label values wanted <<<"$entry"
  kind=${label%_*}
  ch=$([ "${label#*_}" = mono ] && echo 1 || echo 2)
  in=$hosts_dir/in$rate-$ch.wav
  ref=$(reference "$rate" "$label" "$wanted")
  tag=$rate-$label-$values
  # ffmpeg: LADSPA controls by index, LV2 controls by symbol.
  ffmpeg_ladspa="ladspa=f=$plugin:p=$label"
  ffmpeg_lv2="lv2=p='urn\\:blockdsp\\:plugins\\:$label'"
  gst_ladspa=()
  gst_lv2=()
  if [ "$values" != - ]; then
    IFS=, read -r -a v <<<"$values"
    IFS=, read -r -a names <<<"${ladspa_names[$kind]}"
    IFS=, read -r -a symbols <<<"${lv2_symbols[$kind]}"
    ladspa_c=() lv2_c=()
    for k in "${!v[@]}"; do
      ladspa_c+=("c$k=${v[$k]}")
      lv2_c+=("${symbols[$k]}=${v[$k]}")
      property=${names[$k],,}
      gst_ladspa+=("${property// /-}=${v[$k]}")
      gst_lv2+=("${symbols[$k]}=${v[$k]}")
    done
    ffmpeg_ladspa+=":c=$(IFS='|'; echo "${ladspa_c[*]}")"
    ffmpeg_lv2+=":c=$(IFS='|'; echo "${lv2_c[*]}")"
  fi
  if [ "$values" != - ]; then
    for format in ladspa lv2; do
      graph=ffmpeg_$format
      ffmpeg -nostdin -hide_banner -loglevel error -i "$in" -af "${!graph}" \
        -c:a pcm_f32le -y "$hosts_dir/ffmpeg-$format-$tag.wav"
      same_wav "ffmpeg $format $label at $rate Hz, $values" "$ref" \
        "$hosts_dir/ffmpeg-$format-$tag.wav"
      count "ffmpeg $format" "$rate"
    done
  fi
  gst-launch-1.0 -q filesrc location="$in" ! wavparse ! \
    "ladspa-blockdsp-ci-so-${label//_/-}" "${gst_ladspa[@]}" ! wavenc ! \
    filesink location="$hosts_dir/gst-ladspa-$tag.wav"
  same_wav "GStreamer LADSPA $label at $rate Hz, $values" "$ref" \
    "$hosts_dir/gst-ladspa-$tag.wav"
  count "GStreamer LADSPA" "$rate"
  gst-launch-1.0 -q filesrc location="$in" ! wavparse ! \
    "urn-blockdsp-plugins-${label//_/-}" "${gst_lv2[@]}" ! wavenc ! \
    filesink location="$hosts_dir/gst-lv2-$tag.wav"
  same_wav "GStreamer LV2 $label at $rate Hz, $values" "$ref" \
    "$hosts_dir/gst-lv2-$tag.wav"
  count "GStreamer LV2" "$rate"
done
# ffmpeg's ladspa filter runs a mono plugin once per channel of a stereo
# file, which must equal blockdsp-filter's stereo output. (Its lv2 filter
# mixes the file down to the plugin's one channel instead.)
for rate in "${rates[@]}"; do
  values=${setting[$rate:bandreject]}
  ref=$hosts_dir/ref-$rate-stereo-bandreject-$values.wav
  # shellcheck disable=SC2086
  "$filter" "$hosts_dir/in$rate-2.wav" "$ref" --bandreject ${values//,/ }
  ffmpeg -nostdin -hide_banner -loglevel error -i "$hosts_dir/in$rate-2.wav" \
    -af "ladspa=f=$plugin:p=bandreject_mono:c=c0=${values%,*}|c1=${values#*,}" \
    -c:a pcm_f32le -y "$hosts_dir/ffmpeg-ladspa-$rate-mono-on-2.wav"
  same_wav "ffmpeg ladspa bandreject_mono on 2 channels at $rate Hz" "$ref" \
    "$hosts_dir/ffmpeg-ladspa-$rate-mono-on-2.wav"
  count "ffmpeg ladspa" "$rate"
done
# The comparison must see a difference of one bit, frame or channel.
python3 "$compare" --self-test "$(reference 48000 lowpass_stereo 1000)"
python3 "$compare" --self-test "$(reference 48000 highpass_mono 300)"
compare_queued
echo "-- ffmpeg and GStreamer: $((${#file_cases[@]} + ${#rates[@]})) cases in $SECONDS s"

# Silence: 0.1 s of noise and then zeros through each host, with float
# output. The output must end in exact zeros (+0.0, no constant subnormal)
# and equal blockdsp-filter's, which applies the same silence rule. The
# frame where the rule switches to the library's silent mode follows the
# library calls, which follow the host's blocks: ffmpeg's blocks are whole
# library calls as blockdsp-filter's are, and it must fall silent at the
# same frame; GStreamer's are not, and it must fall silent at most two
# calls (512 frames) apart. Until then each channel must equal
# blockdsp-filter's bit for bit (a stereo plugin applies the rule to both
# channels at once, blockdsp-filter to each channel alone: until both
# channels are silent; see silent_end.py). Each file is long enough for its
# filter's ring-out (the band-reject 50 Hz, 10 Hz wide, rings for 3.2 s)
# and ends in at least 0.1 s of zeros. The build's plugins are the ones
# loaded: ffmpeg's ladspa filter by path, GStreamer's LADSPA element by
# its link, and both LV2 hosts find this build's bundle first.
SECONDS=0
lv2info urn:blockdsp:plugins:lowpass_mono |
  grep -q "Binary: *file://$top/build/lv2/blockdsp.lv2/blockdsp.so"
silence=$work/silence
mkdir -p "$silence"
silent_cases=$silence/cases.txt
: >"$silent_cases"
# RATE LABEL CONTROLS SECONDS: the seconds of zeros after the noise. (At
# 96 kHz a band-reject bandwidth below 19.2 Hz would be clamped.)
for entry in "48000 lowpass_mono 1000 3" "48000 highpass_mono 300 3" \
             "48000 bandpass_mono 1000,200 3" "48000 bandpass_stereo 1000,200 3" \
             "48000 bandreject_mono 50,10 3.4" "48000 bandreject_stereo 50,10 3.4" \
             "96000 bandreject_mono 50,20 3"; do
  read -r rate label values length <<<"$entry"
  kind=${label%_*}
  ch=$([ "${label#*_}" = mono ] && echo 1 || echo 2)
  tag=$rate-$label-$values
  in=$silence/in-$rate-$length-$ch.wav
  if [ ! -f "$in" ]; then
    sox -R -n -e floating-point -b 32 -r "$rate" -c 2 "$silence/noise.wav" \
      synth 0.1 whitenoise pinknoise vol 0.5
    sox -R -n -e floating-point -b 32 -r "$rate" -c 2 "$silence/zeros.wav" \
      trim 0 "$length"
    sox -R "$silence/noise.wav" "$silence/zeros.wav" "$silence/in-2.wav"
    if [ "$ch" -eq 1 ]; then
      sox -R "$silence/in-2.wav" "$in" remix 1
    else
      mv "$silence/in-2.wav" "$in"
    fi
  fi
  # shellcheck disable=SC2086
  "$filter" "$in" "$silence/ref-$tag.wav" --$kind ${values//,/ } 2>/dev/null
  IFS=, read -r -a v <<<"$values"
  IFS=, read -r -a names <<<"${ladspa_names[$kind]}"
  IFS=, read -r -a symbols <<<"${lv2_symbols[$kind]}"
  ladspa_c=() lv2_c=() gst_ladspa=() gst_lv2=()
  for k in "${!v[@]}"; do
    ladspa_c+=("c$k=${v[$k]}")
    lv2_c+=("${symbols[$k]}=${v[$k]}")
    property=${names[$k],,}
    gst_ladspa+=("${property// /-}=${v[$k]}")
    gst_lv2+=("${symbols[$k]}=${v[$k]}")
  done
  ffmpeg -nostdin -hide_banner -loglevel error -i "$in" \
    -af "ladspa=f=$plugin:p=$label:c=$(IFS='|'; echo "${ladspa_c[*]}")" \
    -c:a pcm_f32le -y "$silence/ffmpeg-ladspa-$tag.wav"
  ffmpeg -nostdin -hide_banner -loglevel error -i "$in" \
    -af "lv2=p='urn\\:blockdsp\\:plugins\\:$label':c=$(IFS='|'; echo "${lv2_c[*]}")" \
    -c:a pcm_f32le -y "$silence/ffmpeg-lv2-$tag.wav"
  gst-launch-1.0 -q filesrc location="$in" ! wavparse ! \
    "ladspa-blockdsp-ci-so-${label//_/-}" "${gst_ladspa[@]}" ! wavenc ! \
    filesink location="$silence/gst-ladspa-$tag.wav"
  gst-launch-1.0 -q filesrc location="$in" ! wavparse ! \
    "urn-blockdsp-plugins-${label//_/-}" "${gst_lv2[@]}" ! wavenc ! \
    filesink location="$silence/gst-lv2-$tag.wav"
  least=$((rate / 10))
  host_name() { local h=${1/gst/GStreamer}; echo "${h/-/ }"; }
  for host in ffmpeg-ladspa ffmpeg-lv2 gst-ladspa gst-lv2; do
    slack=$([ "${host%%-*}" = ffmpeg ] && echo 0 || echo 512)
    printf '%s\t%s\t%s\t%s\t%s\n' "$(host_name "$host") $label $values at $rate Hz" \
      "$silence/$host-$tag.wav" "$silence/ref-$tag.wav" "$least" "$slack" \
      >>"$silent_cases"
  done
done
echo "-- silence: where each host's output becomes exact zeros (frames), and blockdsp-filter's:"
python3 "$PWD/tests/plugins/hosts/silent_end.py" --batch "$silent_cases"
echo "-- silence: $(wc -l <"$silent_cases") cases in $SECONDS s"
# GStreamer warns, and goes on, when a property value is out of its range.
gst-launch-1.0 -q filesrc location="$hosts_dir/in96000-1.wav" ! wavparse ! \
  ladspa-blockdsp-ci-so-lowpass-mono cutoff-frequency=19846 ! fakesink \
  2>"$hosts_dir/gst-warnings.txt"
if grep -q 'out of range' "$hosts_dir/gst-warnings.txt"; then
  cat "$hosts_dir/gst-warnings.txt" >&2
  exit 1
fi

# The real-time hosts run the eight plugins at once, each fed the played
# signal (a mono plugin its left channel), into one recording of 12
# channels: the plugins' outputs in the order of `labels`, from channel
# `first[label]` on. Port names: LV2 symbols; LADSPA port names.
labels=()
declare -A first=()
channel=0
for kind in "${kinds[@]}"; do
  for layout in mono stereo; do
    labels+=("${kind}_$layout")
    first[${kind}_$layout]=$channel
    channel=$((channel + $([ $layout = mono ] && echo 1 || echo 2)))
  done
done
recorded=$channel
check_recording() {  # HOST RATE FILE [same_samples.py options]
  local host=$1 rate=$2 file=$3 label kind channels
  shift 3
  for label in "${labels[@]}"; do
    kind=${label%_*}
    channels=${first[$label]}
    [ "${label#*_}" = mono ] || channels+=,$((first[$label] + 1))
    same_wav "$host $label at $rate Hz, ${setting[$rate:$kind]}" \
      "$(reference "$rate" "$label" "${setting[$rate:$kind]}")" "$file" \
      --channels "$channels" --aligned "$@"
    count "$host" "$rate"
  done
}
wait_for() {  # SECONDS COMMAND...: runs COMMAND until it succeeds
  local tries=$(($1 * 20))
  shift
  until "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    if [ $tries -le 0 ]; then
      echo "FAILED: timed out waiting for: $*" >&2
      return 1
    fi
    sleep 0.05
  done
}
# The servers and clients this stage starts, ended when it ends, however.
started=()
stop() {  # PID...: ends them (killed if they take over 2 s) and waits
  local pid tries
  for pid in "$@"; do kill "$pid" 2>/dev/null || true; done
  for pid in "$@"; do
    tries=40
    while kill -0 "$pid" 2>/dev/null && [ $tries -gt 0 ]; do
      sleep 0.05
      tries=$((tries - 1))
    done
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
}
forget() {  # PID...: ended and waited for, no longer to be stopped
  local pid keep=() p
  for p in "${started[@]}"; do
    for pid in "$@"; do [ "$p" = "$pid" ] && continue 2; done
    keep+=("$p")
  done
  started=("${keep[@]}")
}
trap 'stop "${started[@]}"' EXIT

SECONDS=0
# jalv and jackd: a server of this stage's own name, so that no other
# server is touched. For each plugin, gst-launch plays the signal into it
# (a mono plugin the left channel) and records its outputs, each connecting
# its own ports to the plugin's as it starts (connect=explicit).
export JACK_DEFAULT_SERVER=blockdsp-ci-$$ JACK_NO_AUDIO_RESERVATION=1
jack_ports() {  # CLIENT COUNT: whether CLIENT has COUNT ports
  test "$(jack_lsp 2>/dev/null | grep -c "^$1:")" -eq "$2"
}
for rate in "${rates[@]}"; do
  sox -R "$hosts_dir/play$rate.wav" "$hosts_dir/play$rate-1.wav" remix 1
  # Periods of about 21 ms and long buffers in the clients: the server runs
  # without real-time scheduling, on a machine that may be busy, and a late
  # client would lose samples.
  period=$((rate >= 192000 ? 4096 : rate >= 96000 ? 2048 : 1024))
  jackd --no-realtime -d dummy -r "$rate" -p $period \
    >"$hosts_dir/jackd-$rate.log" 2>&1 &
  jack_pid=$!
  started+=("$jack_pid")
  wait_for 10 jack_lsp
  # jalv reads commands from its standard input and ends at its end: a
  # FIFO that this shell holds open keeps it running.
  rm -f "$hosts_dir/jalv.fifo"
  mkfifo "$hosts_dir/jalv.fifo"
  exec 7<>"$hosts_dir/jalv.fifo"
  jalv_pids=()
  for label in "${labels[@]}"; do
    kind=${label%_*}
    IFS=, read -r -a v <<<"${setting[$rate:$kind]}"
    IFS=, read -r -a symbols <<<"${lv2_symbols[$kind]}"
    args=()
    for k in "${!v[@]}"; do args+=(-c "${symbols[$k]}=${v[$k]}"); done
    jalv -x -n "bd_$label" "${args[@]}" "urn:blockdsp:plugins:$label" \
      <"$hosts_dir/jalv.fifo" >"$hosts_dir/jalv-$rate-$label.log" 2>&1 &
    jalv_pids+=($!)
    started+=($!)
  done
  record_pids=()
  for label in "${labels[@]}"; do
    if [ "${label#*_}" = mono ]; then ch=1 outs=out; else
      ch=2 outs=out_left,out_right; fi
    wait_for 10 jack_ports "bd_$label" $((2 * ch))
    gst-launch-1.0 -q -e jackaudiosrc connect=explicit buffer-time=500000 \
      port-names="bd_$label:${outs/,/,bd_$label:}" client-name="bd_rec_$label" ! \
      "audio/x-raw,format=F32LE,layout=interleaved,channels=$ch" ! \
      filesink location="$hosts_dir/jalv-$rate-$label.f32" &
    record_pids+=($!)
    started+=($!)
  done
  play_pids=()
  for label in "${labels[@]}"; do
    if [ "${label#*_}" = mono ]; then
      ch=1 ins=in file=$hosts_dir/play$rate-1.wav
    else
      ch=2 ins=in_left,in_right file=$hosts_dir/play$rate.wav
    fi
    wait_for 10 jack_ports "bd_rec_$label" "$ch"
    gst-launch-1.0 -q filesrc location="$file" ! wavparse ! \
      jackaudiosink connect=explicit buffer-time=500000 \
      port-names="bd_$label:${ins/,/,bd_$label:}" \
      client-name="bd_play_$label" &
    play_pids+=($!)
    started+=($!)
  done
  for pid in "${play_pids[@]}"; do wait "$pid"; done
  sleep 0.1
  for pid in "${record_pids[@]}"; do kill -INT "$pid"; done
  for pid in "${record_pids[@]}"; do wait "$pid" || true; done
  exec 7>&-
  stop "${jalv_pids[@]}"
  stop "$jack_pid"
  # What the server and its clients leave in shared memory, by its name.
  rm -f /dev/shm/jack_sem.*_"$JACK_DEFAULT_SERVER"_* \
    /dev/shm/jack_"$JACK_DEFAULT_SERVER"_*
  forget "${play_pids[@]}" "${record_pids[@]}" "${jalv_pids[@]}" "$jack_pid"
  for label in "${labels[@]}"; do
    kind=${label%_*}
    ch=$([ "${label#*_}" = mono ] && echo 1 || echo 2)
    same_wav "jalv $label at $rate Hz, ${setting[$rate:$kind]}" \
      "$(reference "$rate" "$label" "${setting[$rate:$kind]}")" \
      "$hosts_dir/jalv-$rate-$label.f32" --raw "$ch" --aligned
    count "jalv (JACK)" "$rate"
  done
done
compare_queued
unset JACK_DEFAULT_SERVER
echo "-- jalv and jackd: ${#rates[@]} runs in $SECONDS s"
SECONDS=0

# PipeWire: a daemon of this stage's own (its socket in a folder of this
# build), with the dummy driver as the clock at the rate under test and two
# filter-chains, one of the LADSPA and one of the LV2 plugins, each a graph
# of the eight plugins side by side with 12 inputs and 12 outputs. No
# session manager runs (wireplumber needs a D-Bus session bus): this script
# does what it would, setting each stream's ports up (PortConfig, DSP
# mode) and linking them with pw-link. pw-play plays, pw-record records
# each chain's outputs.
pw_graph() {  # FORMAT RATE: the filter graph's nodes, inputs and outputs
  local format=$1 rate=$2 label kind k inputs="" outputs=""
  echo "nodes = ["
  for label in "${labels[@]}"; do
    kind=${label%_*}
    IFS=, read -r -a v <<<"${setting[$rate:$kind]}"
    if [ "$format" = ladspa ]; then
      IFS=, read -r -a names <<<"${ladspa_names[$kind]}"
      echo "  { type = ladspa name = $label plugin = \"$plugin\" label = $label"
      if [ "${label#*_}" = mono ]; then ports=(Input Output); else
        ports=("Input (left)" "Input (right)" "Output (left)" "Output (right)"); fi
    else
      IFS=, read -r -a names <<<"${lv2_symbols[$kind]}"
      echo "  { type = lv2 name = $label plugin = \"urn:blockdsp:plugins:$label\""
      if [ "${label#*_}" = mono ]; then ports=(in out); else
        ports=(in_left in_right out_left out_right); fi
    fi
    echo -n "    control = {"
    for k in "${!v[@]}"; do echo -n " \"${names[$k]}\" = ${v[$k]}"; done
    echo " } }"
    half=$((${#ports[@]} / 2))
    for k in $(seq 0 $((half - 1))); do
      inputs+=" \"$label:${ports[$k]}\""
      outputs+=" \"$label:${ports[$((half + k))]}\""
    done
  done
  echo "]"
  echo "inputs = [$inputs ]"
  echo "outputs = [$outputs ]"
}
aux=$(seq -s, -f 'AUX%g' 0 $((recorded - 1)))
pw_config() {  # RATE
  local rate=$1 format
  cat <<EOF
context.properties = {
    core.daemon = true
    core.name = pipewire-0
    support.dbus = false
    default.clock.rate = $rate
    default.clock.allowed-rates = [ $rate ]
    default.clock.quantum = 2048
    default.clock.max-quantum = 8192
    log.level = 2
}
context.spa-libs = {
    audio.convert.* = audioconvert/libspa-audioconvert
    support.* = support/libspa-support
}
context.modules = [
    { name = libpipewire-module-protocol-native }
    { name = libpipewire-module-metadata }
    { name = libpipewire-module-spa-node-factory }
    { name = libpipewire-module-client-node }
    { name = libpipewire-module-access args = { } }
    { name = libpipewire-module-adapter }
    { name = libpipewire-module-link-factory }
EOF
  for format in ladspa lv2; do
    cat <<EOF
    { name = libpipewire-module-filter-chain
        args = {
            node.description = "blockdsp $format"
            audio.channels = $recorded
            audio.position = [ ${aux//,/ } ]
            filter.graph = {
$(pw_graph $format "$rate" | sed 's/^/                /')
            }
            capture.props = { node.name = "bd.$format.in" }
            playback.props = { node.name = "bd.$format.out" }
        }
    }
EOF
  done
  cat <<EOF
]
context.objects = [
    { factory = spa-node-factory
        args = {
            factory.name = support.node.driver
            node.name = Dummy-Driver
            priority.driver = 20000
        }
    }
]
EOF
}
port_config() {  # NODE DIRECTION CHANNELS POSITIONS RATE
  local positions="\"${4//,/\", \"}\""
  pw-cli set-param "$1" PortConfig "{ \"direction\": \"$2\", \"mode\": \"dsp\",
    \"format\": { \"mediaType\": \"audio\", \"mediaSubtype\": \"raw\",
    \"format\": \"F32P\", \"rate\": $5, \"channels\": $3,
    \"position\": [ $positions ] } }" >/dev/null
}
pw_ports() {  # -i|-o NODE COUNT: whether NODE has COUNT such ports
  test "$(pw-link "$1" 2>/dev/null | grep -c "^$2:")" -eq "$3"
}
pw_run=$top/pw-run
mkdir -p "$pw_run"
chmod 700 "$pw_run"
for rate in "${rates[@]}"; do
  pw_config "$rate" >"$hosts_dir/pipewire-$rate.conf"
  export XDG_RUNTIME_DIR=$pw_run PIPEWIRE_RUNTIME_DIR=$pw_run
  pipewire -c "$hosts_dir/pipewire-$rate.conf" >"$hosts_dir/pipewire-$rate.log" 2>&1 &
  pw_pid=$!
  started+=("$pw_pid")
  if ! wait_for 10 pw-cli info 0; then
    cat "$hosts_dir/pipewire-$rate.log" >&2
    exit 1
  fi
  record_pids=()
  for format in ladspa lv2; do
    pw-record --target 0 -P "{ node.name = bd.$format.record }" --rate "$rate" \
      --channels "$recorded" --channel-map "$aux" --format f32 \
      "$hosts_dir/pipewire-$format-$rate.wav" &
    record_pids+=($!)
    started+=($!)
  done
  pw-play --target 0 -P '{ node.name = bd.play }' "$hosts_dir/play$rate.wav" &
  play_pid=$!
  started+=("$play_pid")
  for node in bd.ladspa.record bd.lv2.record bd.ladspa.in bd.lv2.in bd.play \
              bd.ladspa.out bd.lv2.out; do
    wait_for 10 pw-cli info "$node"
  done
  for format in ladspa lv2; do
    port_config "bd.$format.in" Input "$recorded" "$aux" "$rate"
    port_config "bd.$format.out" Output "$recorded" "$aux" "$rate"
    port_config "bd.$format.record" Input "$recorded" "$aux" "$rate"
  done
  port_config bd.play Output 2 FL,FR "$rate"
  for node in bd.ladspa.in bd.lv2.in bd.ladspa.record bd.lv2.record; do
    wait_for 10 pw_ports -i "$node" "$recorded"
  done
  for node in bd.ladspa.out bd.lv2.out; do
    wait_for 10 pw_ports -o "$node" "$recorded"
  done
  wait_for 10 pw_ports -o bd.play 2
  for format in ladspa lv2; do
    for k in $(seq 0 $((recorded - 1))); do
      pw-link "bd.$format.out:output_AUX$k" "bd.$format.record:input_AUX$k"
    done
  done
  # The player starts with its first link: the others are made at once,
  # well within its lead of silence.
  links=()
  for format in ladspa lv2; do
    for label in "${labels[@]}"; do
      k=${first[$label]}
      pw-link bd.play:output_FL "bd.$format.in:input_AUX$k" &
      links+=($!)
      if [ "${label#*_}" = stereo ]; then
        pw-link bd.play:output_FR "bd.$format.in:input_AUX$((k + 1))" &
        links+=($!)
      fi
    done
  done
  for pid in "${links[@]}"; do wait "$pid"; done
  wait "$play_pid"
  sleep 0.1
  for pid in "${record_pids[@]}"; do kill -INT "$pid"; done
  for pid in "${record_pids[@]}"; do wait "$pid" || true; done
  stop "$pw_pid"
  forget "$play_pid" "${record_pids[@]}" "$pw_pid"
  unset XDG_RUNTIME_DIR PIPEWIRE_RUNTIME_DIR
  for format in ladspa lv2; do
    # pw-record writes a WAV file; the comparison reads its data chunk.
    check_recording "PipeWire $format" "$rate" \
      "$hosts_dir/pipewire-$format-$rate.wav"
  done
done
compare_queued

echo "-- PipeWire: ${#rates[@]} runs in $SECONDS s"
# The table: how many cases of each host passed at each rate.
printf -- '-- hosts x rates (cases equal to blockdsp-filter):\n'
printf '   %-18s' host
printf '%8s' "${rates[@]}"
printf '\n'
for host in "ffmpeg ladspa" "ffmpeg lv2" "GStreamer LADSPA" "GStreamer LV2" \
            "jalv (JACK)" "PipeWire ladspa" "PipeWire lv2"; do
  printf '   %-18s' "$host"
  for rate in "${rates[@]}"; do printf '%8s' "${passed[$host:$rate]:-0}"; done
  printf '\n'
done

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
trap 'stop "${started[@]}"; apt_get remove --purge blockdsp-plugins libblockdsp1 || true' EXIT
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
