#!/usr/bin/env bash
# Prints the path of a one-hour 128 kbit/s show with 50 pauses: items of 64 s
# of speech-like noise, each followed by 8 s of room tone about 74 dB under
# full scale, making it first (sox + lame) if the cache folder lacks it.
set -euo pipefail
cache=${SONDREL_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sondrel-bench}
out="$cache/hour-show-128k.mp3"
if [ ! -s "$out" ]; then
  mkdir -p "$cache"
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  sox -R -D -n -r 44100 -c 2 -b 16 "$work/talk.wav" synth 64 pinknoise tremolo 0.3 60 gain -6
  sox -R -D -n -r 44100 -c 2 -b 16 "$work/room.wav" synth 8 pinknoise vol 0.0002
  sox "$work/talk.wav" "$work/room.wav" "$work/item.wav"
  items=()
  for _ in $(seq 50); do items+=("$work/item.wav"); done
  sox "${items[@]}" -t wav - | lame --quiet -b 128 - "$out.part"
  mv "$out.part" "$out"
fi
echo "$out"
