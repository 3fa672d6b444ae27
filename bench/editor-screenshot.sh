#!/usr/bin/env bash
# A screenshot of the editor as a user sees it: a minute of speech-like
# noise with two pauses of digital silence (lame VBR, as podcasts are made),
# opened whole, the middle part selected through Edit > Select range... with
# typed times, the time ruler above the curve and the info bar's start, end
# and length. Needs a built tree (scripts/test or scripts/run) and runs
# under its own Xvfb, on a screen of SIZE (1280x800) at QT_SCALE_FACTOR
# SCALE (1):
#   bench/editor-screenshot.sh OUT.png [SIZE [SCALE]]
# With SHOW=FILE it opens that file instead, fitted whole with nothing
# selected (SHOW=$(bench/make-hour-show.sh): an hour with 50 pauses).
set -euo pipefail
out=$(realpath -m "${1:?usage: bench/editor-screenshot.sh OUT.png [SIZE [SCALE]]}")
size=${2:-1280x800}
scale=${3:-1}
width=${size%x*}
height=${size#*x}
top=$(cd "$(dirname "$0")/.." && pwd)
editor="$top/build/src/app/sondrel"
[[ -x $editor ]] || { echo "build the editor first (scripts/run or scripts/test)" >&2; exit 2; }
work=$(mktemp -d)
display=:$((90 + RANDOM % 100))
cleanup() {
  [[ -n ${editor_pid:-} ]] && kill "$editor_pid" 2>/dev/null || true
  [[ -n ${xvfb_pid:-} ]] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

show=${SHOW:+$(realpath "$SHOW")}
cd "$work"
if [[ -z $show ]]; then
  talk() { sox -R -D -n -r 44100 -c 2 -b 16 "$1" synth "$2" pinknoise tremolo 2.5 70 vol 0.4; }
  pause() { sox -D -n -r 44100 -c 2 -b 16 "$1" trim 0 "$2"; }
  talk a.wav 18; pause p1.wav 4; talk b.wav 20; pause p2.wav 3; talk c.wav 15
  sox -D a.wav p1.wav b.wav p2.wav c.wav show.wav
  lame --quiet -V 2 show.wav show.mp3
fi
file=${show:-show.mp3}

Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
QT_SCALE_FACTOR=$scale XDG_CONFIG_HOME="$work/config" "$editor" "$file" >/dev/null 2>&1 &
editor_pid=$!
window=$(xdotool search --sync --limit 1 --name "Sondrel - $(basename "$file")")
xdotool windowsize "$window" "$width" "$height" windowmove "$window" 0 0 windowfocus --sync "$window"
sleep 1
if [[ -n $show ]]; then
  sleep 3  # the waveform of a long file decodes in the background
  ffmpeg -loglevel error -y -f x11grab -video_size "$size" -i "$display" -frames:v 1 "$out"
  echo "wrote $out"
  exit 0
fi
# From 0:22 (the first pause ends) to 0:42 (the second begins).
xdotool key ctrl+r
sleep 1
xdotool key ctrl+a type "00:22.000"
xdotool key Tab Tab ctrl+a
xdotool type "00:42.000"
sleep 0.5
xdotool key Return
sleep 1
ffmpeg -loglevel error -y -f x11grab -video_size "$size" -i "$display" -frames:v 1 "$out"
echo "wrote $out"
