#!/usr/bin/env bash
# CPU cost of playback: CPU seconds per minute of audio for sondrel-cli play
# --wav of the one-hour file (read, join, decode, render) against mpg123 -w
# of the same file, in one run. Usage: bench/compare-play.sh [FILE]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
file=${1:-$("$top/bench/make-hour-file.sh")}
cli=$top/build/src/cli/sondrel-cli
[ -x "$cli" ] || { echo "build first: $cli is missing" >&2; exit 1; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT

cpu_seconds() {  # user + system seconds of a command
  local TIMEFORMAT='%U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1 | awk '{print $1 + $2}'
}
minutes=$("$cli" info "$file" | awk -F': ' '/^duration_ms/ {print $2 / 60000}')
ours=$(cpu_seconds "$cli" play "$file" --wav "$out/sondrel.wav")
theirs=$(cpu_seconds mpg123 -q -w "$out/mpg123.wav" "$file")
awk -v o="$ours" -v t="$theirs" -v m="$minutes" 'BEGIN {
  printf "sondrel-cli play --wav: %.2f CPU s, %.3f CPU s per minute of audio (%.2f%% of one core)\n", o, o / m, 100 * o / (m * 60)
  printf "mpg123 -w:              %.2f CPU s, %.3f CPU s per minute of audio\n", t, t / m
  printf "ratio (sondrel / mpg123): %.2f\n", o / t }'
