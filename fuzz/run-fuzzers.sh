#!/usr/bin/env bash
# Runs each fuzz target for a while on a fresh copy of its seeds.
# Usage: fuzz/run-fuzzers.sh BUILD_DIR [SECONDS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$1
seconds=${2:-30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

le32() { printf "\\x$(printf %02x $(($1 & 255)))\\x$(printf %02x $((($1 >> 8) & 255)))\\x$(printf %02x $((($1 >> 16) & 255)))\\x$(printf %02x $((($1 >> 24) & 255)))"; }

# Seeds: the start of every fixture, and an L3-RIFF file around one of them.
mkdir -p "$work/scanner"
for f in "$here"/../tests/fixtures/*.mp3 "$here"/../tests/fixtures/*.mp2; do
  head -c 6000 "$f" > "$work/scanner/$(basename "$f")"
done
{
  audio=$(mktemp)
  head -c 2000 "$here/../tests/fixtures/cbr-crc.mp3" > "$audio"
  body=$((4 + 8 + 40 + 8 + 2000 + 8 + 60 + 8 + 112))
  printf 'RIFF'; le32 $body; printf 'WAVEfmt '; le32 40
  head -c 40 /dev/zero
  printf 'data'; le32 2000; cat "$audio"
  printf 'sync'; le32 60
  for k in 0 1 2; do le32 $((k * 3344)); printf '\x64\x00'; le32 44100; printf '\x01\x00\x80\x00\x1a\x00'; le32 $(((k + 1) * 26)); done
  printf 'mark'; le32 112; le32 1; le32 0; le32 0; printf 'intro'; head -c 95 /dev/zero
  rm -f "$audio"
} > "$work/scanner/l3riff.rif"

# The writer takes a source file and 12 bytes that pick its segments.
mkdir -p "$work/writer"
for f in "$work"/scanner/*.mp3; do
  { cat "$f"; printf '\x03\x05\x20\x30\x10\x02\x08\x40\x3f\x00\x96\x00'; } > "$work/writer/$(basename "$f")"
done

for target in scanner writer; do
  echo "fuzzing $target for $seconds s"
  "$build/fuzz/${target}_fuzzer" -max_total_time="$seconds" -max_len=20000 -timeout=10 \
    -print_final_stats=1 "$work/$target" 2>&1 | tail -n 12
done
