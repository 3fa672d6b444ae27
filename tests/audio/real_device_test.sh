#!/usr/bin/env bash
# Plays a short file through PortAudio into a private PulseAudio server's
# null sink and records the sink's monitor: the recording must hold the
# decoded signal (its level and length against a render of the same
# playback). Usage: tests/audio/real_device_test.sh BUILD_DIR
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
cli=$1/src/cli/sondrel-cli
work=$(mktemp -d)
export XDG_RUNTIME_DIR=$work/runtime PULSE_RUNTIME_PATH=$work/runtime/pulse HOME=$work
mkdir -p "$PULSE_RUNTIME_PATH"
cleanup() {
  [ -n "${recorder:-}" ] && kill "$recorder" 2>/dev/null || true
  [ -n "${server:-}" ] && kill "$server" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n \
  --load="module-null-sink sink_name=sondrel_test" --load="module-native-protocol-unix" \
  --log-target=file:"$work/pulse.log" &
server=$!
for _ in $(seq 50); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
pactl info >/dev/null

file=$top/tests/fixtures/cbr-crc.mp3
"$cli" play "$file" --wav "$work/rendered.wav" >/dev/null
parec -d sondrel_test.monitor --raw --format=s16le --channels=2 --rate=44100 > "$work/recorded.raw" &
recorder=$!
sleep 0.3
"$cli" play "$file" --device 0 2>/dev/null
sleep 0.5
kill "$recorder"
wait "$recorder" 2>/dev/null || true
recorder=

stat_of() { sox "$@" -n stat 2>&1 | awk -F: '/^Length|^RMS +amplitude/ {gsub(/ /, "", $2); print $2}' | tr '\n' ' '; }
read -r want_length want_rms <<< "$(stat_of "$work/rendered.wav")"
read -r got_length got_rms <<< "$(stat_of -t raw -r 44100 -e signed -b 16 -c 2 "$work/recorded.raw")"
echo "rendered: ${want_length} s at RMS ${want_rms}; recorded: ${got_length} s at RMS ${got_rms}"
# The recording holds the whole playback and silence around it: at least as
# long, and its level over the playback's length within 15 % of the render's (the recorder may start a little late).
awk -v wl="$want_length" -v wr="$want_rms" -v gl="$got_length" -v gr="$got_rms" 'BEGIN {
  if (gl < wl) { print "recording shorter than the playback"; exit 1 }
  level = gr * sqrt(gl / wl)
  if (level < 0.85 * wr || level > 1.15 * wr) { printf "level %.4f against %.4f\n", level, wr; exit 1 }
  print "real device: ok" }'
