#!/usr/bin/env bash
# The texture-stream exercisers in the demo: brookmere and brookhaven each run their
# scenario on a fresh board, and their screenshots land in $DEMO_OUT as
# brookmere_frozen.png, brookmere.png, brookhaven_frozen.png and brookhaven.png.
# Called by scripts/demo with DEMO_OUT and BIN set.
set -euo pipefail
: "${DEMO_OUT:?}" "${BIN:?}"
here=$(cd "$(dirname "$0")/../.." && pwd)
mkdir -p "$DEMO_OUT"
for program in brookmere brookhaven; do
  board=$(mktemp -d)
  BOARD_DIR="$board" BOARD_SCRIPT="$here/tests/scenarios/stream/stream_$program.script" \
    "$BIN/$program" > "$DEMO_OUT/$program.out" 2>&1
  cp "$board/frozen_1.png" "$DEMO_OUT/${program}_frozen.png"
  cp "$board/resumed.png" "$DEMO_OUT/$program.png"
  rm -rf "$board"
  echo "$program: $(tr '\n' ' ' < "$DEMO_OUT/$program.out")"
done
