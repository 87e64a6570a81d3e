#!/usr/bin/env bash
# jalv plays the installed bundle under a JACK server on the dummy driver:
# A4 from jack_midiseq, the output recorded by jack_rec must be non-silent and
# at 440 Hz. Everything started here is stopped by its pid, also on failure.
#   jalv-plays.sh LV2_DIR PITCH_TOOL WORK_DIR
set -euo pipefail
lv2_dir=$1 pitch_tool=$2 work=$3
name=tarvik-lv2-$$-$RANDOM
export JACK_DEFAULT_SERVER=$name LV2_PATH=$lv2_dir
rm -rf "$work"
mkdir -p "$work"

pids=()
# Clients first, each waited for: a server stopped while clients still go
# keeps its slot in JACK's registry of servers.
cleanup() {
  exec 3>&-
  local i
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT

wait_for_port() {
  local i
  for i in $(seq 100); do
    jack_lsp 2>/dev/null | grep -qx "$1" && return 0
    sleep 0.1
  done
  echo "no JACK port $1 after 10 s" >&2
  return 1
}

jackd -n "$name" -d dummy -r 48000 -p 128 >"$work/jackd.log" 2>&1 &
pids+=($!)
timeout 15 jack_wait -w >/dev/null || { echo "the JACK server did not start" >&2; cat "$work/jackd.log" >&2; exit 1; }

# A plain tone: both oscillators on their 2' wave set, at the key's own pitch, no
# dual voice, no pitch modulation.
controls=(osc1_semi=0.5 osc2_semi=0.5 osc1_fine=0.5 osc2_fine=0.5 dual_voice=0 mod_dco=0
          osc1_2=1 osc1_4=0 osc1_8=0 osc1_16=0 osc2_2=1 osc2_4=0 osc2_8=0 osc2_16=0 chorus=0 noise=0)
args=()
for c in "${controls[@]}"; do args+=(-c "$c"); done
# A sanitized build's plug-in needs its runtime loaded first in the host.
runtime=$(ldd "$lv2_dir/Tarvik.lv2/Tarvik-lv2.so" | awk '/lib(a|ub)san/ {print $3}' | tr '\n' ' ')
mkfifo "$work/jalv.in"
LD_PRELOAD="$runtime" ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0" jalv -x -n "$name-synth" "${args[@]}" urn:morvath-audio:tarvik <"$work/jalv.in" >"$work/jalv.log" 2>&1 &
pids+=($!)
exec 3>"$work/jalv.in"  # jalv runs while its input stays open
wait_for_port "$name-synth:out_left" || { cat "$work/jalv.log" >&2; exit 1; }

# A4 for 0.75 s of every second.
jack_midiseq "$name-seq" 48000 0 69 36000 >"$work/seq.log" 2>&1 &
pids+=($!)
wait_for_port "$name-seq:out"
jack_connect "$name-seq:out" "$name-synth:events"

timeout 30 jack_rec -f "$work/jalv.wav" -d 3 "$name-synth:out_left" "$name-synth:out_right" >"$work/rec.log" 2>&1 ||
  { echo "jack_rec failed" >&2; cat "$work/rec.log" >&2; exit 1; }

read -r _ rms _ pitch < <("$pitch_tool" "$work/jalv.wav")
echo "jalv recording: rms $rms, pitch $pitch Hz (A4 is 440 Hz)"
awk -v r="$rms" -v p="$pitch" 'BEGIN { exit !(r > 0.001 && p > 440 * 0.997 && p < 440 * 1.003) }' ||
  { echo "the recording is silent or off pitch" >&2; exit 1; }
