#!/usr/bin/env bash
# Opening a file (sondrel-cli info scans it whole) against ffmpeg's copy-demux
# of the same file, side by side in one run. Usage: bench/compare-ffmpeg.sh [FILE] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
file=${1:-$("$top/bench/make-hour-file.sh")}
runs=${2:-10}
cli=${SONDREL_CLI:-$top/build/src/cli/sondrel-cli}
[ -x "$cli" ] || { echo "build first: $cli is missing" >&2; exit 1; }

cat "$file" >/dev/null  # from the page cache, for both
source "$top/bench/timing.sh"
ours_median=$(median_us "$runs" "$cli" info "$file")
ff_median=$(median_us "$runs" ffmpeg -v error -i "$file" -c copy -f null -)
bytes=$(stat -c %s "$file")
echo "file:            $file ($((bytes / 1000000)) MB)"
echo "sondrel-cli info median ${ours_median} us ($(awk -v b="$bytes" -v t="$ours_median" 'BEGIN {printf "%.0f", b / t}') MB/s, whole process)"
echo "ffmpeg copy:     median ${ff_median} us"
awk -v o="$ours_median" -v f="$ff_median" 'BEGIN {printf "ratio (ffmpeg / sondrel): %.1fx\n", f / o}'
