#!/usr/bin/env bash
# blitwick: one copy of its built-in picture onto a white screen, on an RGB565 and on an
# ARGB8888 screen. The screen is captured when the copy completes, before the harness's
# full-screen window makes the system repaint it: $DEMO_OUT/blitwick-rgb565.png and
# $DEMO_OUT/blitwick-argb8888.png.
set -euo pipefail
: "${DEMO_OUT:?}" "${BIN:?}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

for format in rgb565 argb8888; do
  board="$(mktemp -d)"
  BOARD_DIR="$board" BOARD_SCRIPT="$here/tests/scenarios/blit/blit_$format.script" "$BIN/blitwick" >"$board/stdout"
  if [ -s "$board/stdout" ]; then
    echo "blitwick ($format) reported:" >&2
    cat "$board/stdout" >&2
    exit 1
  fi
  cp "$board/blitwick.png" "$DEMO_OUT/blitwick-$format.png"
  echo "blitwick ($format): $DEMO_OUT/blitwick-$format.png"
  rm -rf "$board"
done
