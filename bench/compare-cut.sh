#!/usr/bin/env bash
# sondrel-cli cut of 10:00-30:00 of the one-hour file against mp3splt and
# ffmpeg cutting the same range, side by side in one run.
# Usage: bench/compare-cut.sh [FILE] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
default_runs=5
source "$top/bench/comparison.sh" "$@"

cat "$file" >/dev/null
"$cli" cut "$file" -o "$out/sondrel.mp3" --keep 10:00.000-30:00.000
ours=$(median_us "$runs" "$cli" cut "$file" -o "$out/sondrel.mp3" --keep 10:00.000-30:00.000)
splt=$(median_us "$runs" mp3splt -q -f -d "$out" -o mp3splt "$file" 10.00 30.00)
ff=$(median_us "$runs" ffmpeg -v error -y -ss 600 -to 1800 -i "$file" -c copy "$out/ffmpeg.mp3")
echo "sondrel-cli cut: median ${ours} us; mp3splt: ${splt} us; ffmpeg -c copy: ${ff} us"
awk -v o="$ours" -v s="$splt" -v f="$ff" -v c="$(nproc)" \
  'BEGIN {printf "cores: %d; ratios: mp3splt / sondrel %.1fx, ffmpeg / sondrel %.1fx\n", c, s / o, f / o}'
