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
time_us() {  # best and median wall time of a command over $runs runs, in microseconds
  local samples=()
  for ((k = 0; k < runs; k++)); do
    local start=$(date +%s%N)
    "$@" >/dev/null
    samples+=($(( ($(date +%s%N) - start) / 1000 )))
  done
  printf '%s\n' "${samples[@]}" | sort -n | awk '{a[NR]=$1} END {print a[1], a[int((NR+1)/2)]}'
}
read -r ours_best ours_median < <(time_us "$cli" info "$file")
read -r ff_best ff_median < <(time_us ffmpeg -v error -i "$file" -c copy -f null -)
bytes=$(stat -c %s "$file")
echo "file:            $file ($((bytes / 1000000)) MB)"
echo "sondrel-cli info best ${ours_best} us, median ${ours_median} us ($(awk -v b="$bytes" -v t="$ours_best" 'BEGIN {printf "%.0f", b / t}') MB/s)"
echo "ffmpeg copy:     best ${ff_best} us, median ${ff_median} us"
awk -v o="$ours_median" -v f="$ff_median" -v ob="$ours_best" -v fb="$ff_best" \
  'BEGIN {printf "ratio (ffmpeg / sondrel): %.1fx on medians, %.1fx on bests\n", f / o, fb / ob}'
