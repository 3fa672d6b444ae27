#!/usr/bin/env bash
# What hostile input costs: a file of 20 MB of FF bytes (no frame in it)
# against the same size of real audio, and a 43 MB ID3v2 tag of 3.1 million
# tiny frames in front of a short show (info and cut: time and peak memory).
# Usage: bench/hostile-costs.sh
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cli=$top/build/src/cli/sondrel-cli
[ -x "$cli" ] || { echo "build first: $cli is missing" >&2; exit 1; }
hour=$("$top/bench/make-hour-file.sh")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
echo "cores: $(nproc)"

head -c 20000000 /dev/zero | tr '\0' '\377' >"$work/ff.bin"
head -c 20000000 "$hour" >"$work/audio.mp3"
measure() {  # label command...: wall seconds and peak memory
  local label=$1
  shift
  /usr/bin/time -f "$label: %e s, peak %M KiB" "$@" >/dev/null 2>"$work/time" || true
  tail -1 "$work/time"
}
measure "20 MB of audio, info" "$cli" info "$work/audio.mp3"
measure "20 MB of FF bytes, info" "$cli" info "$work/ff.bin"

python3 - "$top/tests/fixtures/cbr-crc.mp3" "$work/tag.mp3" <<'PY'
import struct, sys
frame = b'TXXX' + struct.pack('>I', 4) + b'\0\0' + b'\0a\0b'
body = frame * 3100000
n = len(body)
size = bytes([(n >> 21) & 0x7F, (n >> 14) & 0x7F, (n >> 7) & 0x7F, n & 0x7F])
with open(sys.argv[2], 'wb') as out:
    out.write(b'ID3\x03\x00\x00' + size + body + open(sys.argv[1], 'rb').read())
PY
measure "a tag of 3.1 M frames, info" "$cli" info "$work/tag.mp3"
measure "a tag of 3.1 M frames, cut" "$cli" cut "$work/tag.mp3" -o "$work/cut.mp3" --keep 0-50
