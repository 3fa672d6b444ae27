#!/usr/bin/env bash
# Writing a 20-minute range of the one-hour file (bench/write_range: open,
# scan, preroll, reservoir join, CRC, write) against an ffmpeg copy cut of
# the same range, side by side in one run.
# Usage: bench/compare-ffmpeg-cut.sh [FILE] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
file=${1:-$("$top/bench/make-hour-file.sh")}
runs=${2:-5}
tool=$top/build/bench/write_range
[ -x "$tool" ] || { echo "build first: $tool is missing" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cat "$file" >/dev/null
source "$top/bench/timing.sh"
"$tool" "$file" "$out/ours.mp3"
ours=$(median_us "$runs" "$tool" "$file" "$out/ours.mp3")
ff=$(median_us "$runs" ffmpeg -v error -y -ss 600 -to 1800 -i "$file" -c copy "$out/ffmpeg.mp3")
echo "write_range (whole process): median ${ours} us; ffmpeg -ss 600 -to 1800 -c copy: median ${ff} us"
awk -v o="$ours" -v f="$ff" 'BEGIN {printf "ratio (ffmpeg / sondrel): %.1fx\n", f / o}'
