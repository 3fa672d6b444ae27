#!/usr/bin/env bash
# Opening the one-hour file through a stored frame table (an L3-RIFF made
# from it, whose table is checked before it is believed) against parsing the
# plain file: sondrel-cli info, whole process, median of RUNS.
# Usage: bench/compare-stored-table.sh [FILE] [RUNS]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
file=${1:-$("$top/bench/make-hour-file.sh")}
runs=${2:-5}
cli=$top/build/src/cli/sondrel-cli
maker=$top/build/bench/make_riff
[ -x "$cli" ] && [ -x "$maker" ] || { echo "build first: $cli or $maker is missing" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
source "$top/bench/timing.sh"

"$maker" "$file" "$out/stored.rif" >/dev/null
cat "$file" "$out/stored.rif" >/dev/null
"$cli" info "$out/stored.rif" | grep stored_table
stored=$(median_us "$runs" "$cli" info "$out/stored.rif")
parsed=$(median_us "$runs" "$cli" info "$file")
echo "info through the stored table: median ${stored} us; parsing the plain file: median ${parsed} us"
