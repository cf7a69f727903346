#!/usr/bin/env bash
# lumaport: its panel ($DEMO_OUT/lumaport.png) and the debug lines of one click on each
# button ($DEMO_OUT/lumaport-debug.txt), with the TV-out driver's requests traced.
set -euo pipefail
: "${DEMO_OUT:?}" "${BIN:?}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

board="$(mktemp -d)"
BOARD_DIR="$board" BOARD_SCRIPT="$here/tests/scenarios/tvout/lumaport_demo.script" BOARD_TRACE=+tvd \
  "$BIN/lumaport" 2>"$DEMO_OUT/lumaport-debug.txt"
cp "$board/lumaport.png" "$DEMO_OUT/lumaport.png"
echo "lumaport: $DEMO_OUT/lumaport.png; its debug lines and TVD0: requests:"
cat "$DEMO_OUT/lumaport-debug.txt"
rm -rf "$board"
