#!/usr/bin/env bash
# The cost of a cut with many ranges: 2,500 and 10,000 --keep ranges of the
# one-hour file (every other second kept), side by side. Linear cost gives a
# ratio of about 4 between them (quadratic: 16).
# Usage: bench/many-ranges.sh [FILE] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
default_runs=3
source "$top/bench/comparison.sh" "$@"

cat "$file" >/dev/null
# n ranges of 100 ms, 360 ms apart: every one holds frames of the hour.
ranges() {
  awk -v n="$1" 'BEGIN { for (k = 0; k < n; k++) printf " --keep %.3fs-%.3fs", k * 0.36, k * 0.36 + 0.1 }'
}
echo "cores: $(nproc)"
declare -A median
for n in 2500 10000; do
  read -r -a args <<<"$(ranges "$n")"
  median[$n]=$(median_us "$runs" "$cli" cut "$file" -o "$out/cut.mp3" "${args[@]}")
  echo "cut with $n ranges: median ${median[$n]} us"
done
awk -v a="${median[2500]}" -v b="${median[10000]}" 'BEGIN {printf "10000 / 2500 ranges: %.1fx (linear: 4)\n", b / a}'
