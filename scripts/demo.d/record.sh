#!/usr/bin/env bash
# record: ten seconds of a 440 Hz tone recorded at the start settings and played back,
# then its three dialogs. Captures: $DEMO_OUT/record-main.png (the main window after the
# recording, its file listed), record-option.png, record-volume.png, record-about.png,
# record-no-device.png (the "No Sound Device" message box on a board without a
# microphone), and record-speaker.wav (what the board's speaker played: the start and
# stop sounds and the recording).
set -euo pipefail
: "${DEMO_OUT:?}" "${BIN:?}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
scenarios="$here/tests/scenarios/record"

board="$(mktemp -d)"
BOARD_DIR="$board" BOARD_SCRIPT="$scenarios/record_tone.script" "$BIN/record"
cp "$board/record_main.png" "$DEMO_OUT/record-main.png"
cp "$board/speaker.wav" "$DEMO_OUT/record-speaker.wav"
echo "record: $DEMO_OUT/record-main.png, $DEMO_OUT/record-speaker.wav ($(stat -c %s "$board/fs/Record0.wav") bytes recorded)"
rm -rf "$board"

board="$(mktemp -d)"
BOARD_DIR="$board" BOARD_SCRIPT="$scenarios/record_dialogs.script" "$BIN/record"
for dialog in option volume about; do
  cp "$board/record_$dialog.png" "$DEMO_OUT/record-$dialog.png"
  echo "record: $DEMO_OUT/record-$dialog.png"
done
rm -rf "$board"

board="$(mktemp -d)"
BOARD_DIR="$board" BOARD_SCRIPT="$scenarios/record_no_device.script" "$BIN/record"
cp "$board/record_no_device.png" "$DEMO_OUT/record-no-device.png"
echo "record: $DEMO_OUT/record-no-device.png"
rm -rf "$board"
