#!/usr/bin/env bash
# Prints the path of a ten-hour file (the one-hour file ten times over: about
# 576 MB, beyond 512 MiB, 1.38 million frames), making it first if needed.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
hour=$("$top/bench/make-hour-file.sh")
out="$(dirname "$hour")/ten-hours-128k.mp3"
if [ ! -s "$out" ]; then
  for k in 1 2 3 4 5 6 7 8 9 10; do cat "$hour"; done > "$out.part"
  mv "$out.part" "$out"
fi
echo "$out"
