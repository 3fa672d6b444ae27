#!/usr/bin/env bash
# sondrel-cli loudness of the one-hour file against ffmpeg's ebur128 filter
# on it, side by side in one run; then a gain change of the whole file
# against a plain save of it (join of the one file).
# Usage: bench/compare-loudness.sh [FILE] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
default_runs=3
source "$top/bench/comparison.sh" "$@"

cat "$file" >/dev/null
"$cli" loudness "$file"
ffmpeg -v info -nostats -i "$file" -af ebur128=peak=true -f null - 2>&1 | grep -E '^ +(I|LRA|Peak):'

ours=$(median_us "$runs" "$cli" loudness "$file")
theirs=$(median_us "$runs" ffmpeg -v error -nostats -i "$file" -af ebur128 -f null -)
peak=$(median_us "$runs" ffmpeg -v error -nostats -i "$file" -af ebur128=peak=true -f null -)
echo "sondrel-cli loudness (with true peak): median ${ours} us; ffmpeg ebur128: ${theirs} us; with peak=true: ${peak} us"
awk -v o="$ours" -v t="$theirs" -v p="$peak" -v c="$(nproc)" \
  'BEGIN {printf "cores: %d; ratios: ffmpeg / sondrel %.1fx, ffmpeg peak=true / sondrel %.1fx\n", c, t / o, p / o}'

gain=$(median_us 5 "$cli" gain "$file" -o "$out/gain.mp3" --db 3)
plain=$(median_us 5 "$cli" join "$file" -o "$out/plain.mp3")
echo "gain --db 3 of the whole file: median ${gain} us; plain save: ${plain} us"
awk -v g="$gain" -v p="$plain" 'BEGIN {printf "ratio: gain / plain save %.2f\n", g / p}'
