#!/usr/bin/env bash
# Prints the path of a one-hour 128 kbit/s MPEG-1 Layer III file, making it
# first (sox + lame) if the cache folder does not hold it yet.
set -euo pipefail
cache=${SONDREL_BENCH_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/sondrel-bench}
out="$cache/hour-128k.mp3"
if [ ! -s "$out" ]; then
  mkdir -p "$cache"
  # Pink noise under a slow tremolo: varied levels, cheap to make.
  sox -q -n -r 44100 -c 2 -b 16 -t wav - synth 3600 pinknoise tremolo 0.3 60 gain -6 |
    lame --quiet -b 128 - "$out.part"
  mv "$out.part" "$out"
fi
echo "$out"
