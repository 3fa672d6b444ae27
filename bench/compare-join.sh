#!/usr/bin/env bash
# A join of the one-hour file's two halves against `cat a b > c; sync c`,
# and a gain change of the whole file against writing it with `cat; sync`:
# what the same bytes cost the file system, side by side in one run.
# Usage: bench/compare-join.sh [FILE] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
default_runs=7
source "$top/bench/comparison.sh" "$@"

cat "$file" >/dev/null
"$cli" split "$file" -o "$out/half-{n}.mp3" --at 30:00 >/dev/null
join=$(median_us "$runs" "$cli" join "$out/half-1.mp3" "$out/half-2.mp3" -o "$out/joined.mp3")
cat_two=$(median_us "$runs" sh -c "cat '$out/half-1.mp3' '$out/half-2.mp3' > '$out/cat.mp3'; sync '$out/cat.mp3'")
gain=$(median_us "$runs" "$cli" gain "$file" -o "$out/gain.mp3" --db 3)
cat_one=$(median_us "$runs" sh -c "cat '$file' > '$out/copy.mp3'; sync '$out/copy.mp3'")
echo "join of the halves: median ${join} us; cat + sync: ${cat_two} us"
echo "gain --db 3 of the whole file: median ${gain} us; cat + sync of it: ${cat_one} us"
awk -v j="$join" -v c="$cat_two" -v g="$gain" -v w="$cat_one" -v n="$(nproc)" \
  'BEGIN {printf "cores: %d; ratios: join / cat %.2fx, gain / cat %.2fx\n", n, j / c, g / w}'
