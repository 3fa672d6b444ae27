#!/usr/bin/env bash
# cmake --install puts the two programs, the desktop entry and the icons
# under the usual prefixes. Usage: tests/install_test.sh BUILD_DIR
set -euo pipefail
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$1" --prefix "$prefix" >/dev/null
for file in bin/sondrel bin/sondrel-cli share/applications/sondrel.desktop \
            share/icons/hicolor/48x48/apps/sondrel.png share/icons/hicolor/256x256/apps/sondrel.png; do
  [ -s "$prefix/$file" ] || { echo "missing: $file"; exit 1; }
done
grep -qx 'Exec="sondrel" %F' "$prefix/share/applications/sondrel.desktop" || { echo "Exec line"; exit 1; }
"$prefix/bin/sondrel-cli" info "$(dirname "$0")/fixtures/cbr-crc.mp3" | grep -qx 'frames: 149'
echo "install: ok"
