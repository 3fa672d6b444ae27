#!/usr/bin/env bash
# Builds the scan benchmark and runs it on the one-hour file.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$top" -B "$top/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$top/build" --target scan_bench sondrel-cli >/dev/null
SONDREL_BENCH_FILE=$("$top/bench/make-hour-file.sh") "$top/build/bench/scan_bench" "$@"
