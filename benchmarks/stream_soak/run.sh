#!/usr/bin/env bash
# Each stream program for a long stretch of board time (an hour by default), its resident
# memory sampled as it runs: the memory after the first quarter of the run and at the end
# must be the same within 2 MiB (the first seconds, while Mesa warms up, do not count).
# Usage: run.sh BIN_DIR [BOARD_MINUTES]
set -euo pipefail
bin=${1:?usage: run.sh BIN_DIR [BOARD_MINUTES]}
minutes=${2:-60}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failed=0
for program in brookmere brookhaven; do
  dir="$work/$program"
  mkdir -p "$dir"
  printf 'wait %d\nkey VK_RETURN\n' "$((minutes * 60000))" > "$dir/script"
  BOARD_DIR="$dir/board" BOARD_SCRIPT="$dir/script" "$bin/$program" >"$dir/out" 2>"$dir/err" &
  pid=$!
  start=$(date +%s)
  samples=()
  while kill -0 "$pid" 2>/dev/null; do
    rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$pid/status" 2>/dev/null || true)
    [[ -n "$rss" ]] && samples+=("$rss")
    sleep 1
  done
  wait "$pid" || { echo "$program: exit code $?"; failed=1; }
  seconds=$(($(date +%s) - start))
  n=${#samples[@]}
  if (( n < 10 )); then
    echo "$program: too few samples ($n) in $seconds s"
    failed=1
    continue
  fi
  early=${samples[$((n / 4))]}
  late=${samples[$((n - 1))]}
  peak=$(printf '%s\n' "${samples[@]}" | sort -n | tail -1)
  verdict=flat
  (( late - early < 2048 )) || { verdict=GROWING; failed=1; }
  printf '%s: %d board minutes in %d s; resident %d KiB at a quarter, %d KiB at the end, peak %d KiB: %s\n' \
    "$program" "$minutes" "$seconds" "$early" "$late" "$peak" "$verdict"
  grep -q -- '--- finished ---' "$dir/out" || { echo "$program: the run did not finish"; failed=1; }
done
exit $failed
