#!/usr/bin/env bash
# sondrel-cli split of the one-hour file into ten-minute parts against
# mp3splt -t 10.00 on the same file, side by side in one run.
# Usage: bench/compare-split.sh [FILE] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
default_runs=5
source "$top/bench/comparison.sh" "$@"

cat "$file" >/dev/null
"$cli" split "$file" -o "$out/ours-{n:02}.mp3" --every 10:00 >/dev/null
ours=$(median_us "$runs" "$cli" split "$file" -o "$out/ours-{n:02}.mp3" --every 10:00)
splt=$(median_us "$runs" mp3splt -q -f -t 10.00 -d "$out" -o "splt-@n" "$file")
echo "sondrel-cli split: $(ls "$out"/ours-*.mp3 | wc -l) parts, median ${ours} us; mp3splt -t 10.00: $(ls "$out"/splt-*.mp3 | wc -l) parts, ${splt} us"
awk -v o="$ours" -v s="$splt" -v c="$(nproc)" 'BEGIN {printf "cores: %d; ratio: mp3splt / sondrel %.1fx\n", c, s / o}'
