#!/usr/bin/env bash
# sonvale: a ten-second tune, made with lame, opened and played to its end on a fresh
# board. $DEMO_OUT/sonvale_playing.png is the dialog while it plays, sonvale.wav what the
# board's speaker played, and sonvale.out the driver's trace.
set -euo pipefail
: "${DEMO_OUT:?}" "${BIN:?}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
board="$(mktemp -d)"
mkdir -p "$board/fs"
# Three notes that take turns, about three seconds each.
for note in 440 554 659; do
  sox -n -r 44100 -c 2 "$board/note$note.wav" synth 3.34 sine $note vol 0.5
done
sox "$board/note440.wav" "$board/note554.wav" "$board/note659.wav" "$board/tune.wav"
lame --quiet -b 128 "$board/tune.wav" "$board/fs/tune.mp3"
BOARD_DIR="$board" BOARD_TRACE=+snv BOARD_SCRIPT="$here/tests/scenarios/player/demo.script" "$BIN/sonvale" \
  >"$DEMO_OUT/sonvale.out" 2>&1
cp "$board/sonvale_playing.png" "$DEMO_OUT/sonvale_playing.png"
cp "$board/speaker.wav" "$DEMO_OUT/sonvale.wav"
echo "sonvale: $DEMO_OUT/sonvale_playing.png, $DEMO_OUT/sonvale.wav ($(grep -c 'need data' "$DEMO_OUT/sonvale.out") data requests)"
rm -rf "$board"
