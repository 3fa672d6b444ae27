#!/usr/bin/env bash
# Peak memory of sondrel-cli play --wav: the render streams into the file,
# so its peak stays the same whatever the length. Renders the first minute
# and the whole of the one-hour file and prints both peaks.
# Usage: bench/play-wav-memory.sh [FILE]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
file=${1:-$("$top/bench/make-hour-file.sh")}
cli=$top/build/src/cli/sondrel-cli
[ -x "$cli" ] || { echo "build first: $cli is missing" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

peak_kib() {  # maximum resident set of a command, KiB
  /usr/bin/time -f '%M' "$@" 2>&1 >/dev/null | tail -1
}
minute=$(peak_kib "$cli" play "$file" --range 0:00.000-1:00.000 --wav "$out/minute.wav")
whole=$(peak_kib "$cli" play "$file" --wav "$out/whole.wav")
echo "play --wav, first minute: peak ${minute} KiB; whole file ($(du -h "$out/whole.wav" | cut -f1) of WAV): peak ${whole} KiB"
