#!/usr/bin/env bash
# brookmere's (or brookhaven's) frame loop against its baseline, the same GL ES 2.0 (or
# 1.x) work straight on Mesa, in the same run, for three set-ups: an
# 800 x 480 window, a 320 x 240 window (both with 320 x 240 capture buffers), and an
# 800 x 480 window with 1024 x 1024 capture buffers.
#
# The program runs twice on a fresh board with a scripted stream of board time (short and
# long); the difference of the two wall times over the difference of their frame counts
# is the frame loop's cost without start-up. The capture is set faster than the swap, so
# that every pass of the loop fills and uploads one buffer at once, as the baseline
# does, and the swap alone paces it. The board's clock is virtual, so a run is the same
# every time: the frames are counted once in a traced run, and the timed runs are not traced.
# A small window draws its frames far faster than a large one, so a fixed stretch of board
# time would be over in a blink there and start-up noise would swamp it: each set-up is
# first calibrated, and the long run's board time chosen so that its frame loop takes
# about SECONDS_PER_RUN of real time (default 3), the baseline drawing the same frames.
# Usage: run.sh BIN_DIR [brookmere|brookhaven]   (BIN_DIR holds the program and its baseline,
#        stream_fps_baseline or stream_fps_baseline_es1)
#        ROUNDS=N (at least 7), SECONDS_PER_RUN=S and SETUPS="800x480:320x240 ..." override the defaults.
set -euo pipefail
bin=${1:?usage: run.sh BIN_DIR [brookmere|brookhaven]}
program=${2:-brookmere}
case "$program" in
  brookmere) baseline=stream_fps_baseline ;;
  brookhaven) baseline=stream_fps_baseline_es1 ;;
  *) echo "usage: run.sh BIN_DIR [brookmere|brookhaven]" >&2; exit 2 ;;
esac
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

declare -A counted  # "ms window capture" -> frames; the board's clock is virtual

run_program() {  # board milliseconds, window WxH, capture WxH -> "frames seconds"
  local ms=$1 window=$2 capture=$3 dir="$work/run$1"
  rm -rf "$dir"
  mkdir -p "$dir"
  printf 'set bce.rate 1000\nset bce.size %s\nwait 1500\nwait %s\nkey VK_RETURN\n' "$capture" "$ms" > "$dir/script"
  local args=(-width "${window%x*}" -height "${window#*x}")
  local start end frames key="$ms $window $capture"
  if [[ -z ${counted[$key]:-} ]]; then
    BOARD_DIR="$dir/counted" BOARD_SCRIPT="$dir/script" BOARD_TRACE=+bce "$bin/$program" "${args[@]}" >/dev/null \
      2>"$dir/err"
    counted[$key]=$(grep -c '= frame' "$dir/err" || true)
  fi
  frames=${counted[$key]}
  start=$(date +%s.%N)
  BOARD_DIR="$dir/board" BOARD_SCRIPT="$dir/script" "$bin/$program" "${args[@]}" >/dev/null
  end=$(date +%s.%N)
  echo "$frames $(echo "$end - $start" | bc -l)"
}

program_fps() {  # window capture long_ms -> "frames fps"
  local f1 t1 f2 t2
  run_program 2000 "$1" "$2" > "$work/short"
  read -r f1 t1 < "$work/short"
  run_program "$3" "$1" "$2" > "$work/long"
  read -r f2 t2 < "$work/long"
  echo "$((f2 - f1)) $(echo "($f2 - $f1) / ($t2 - $t1)" | bc -l)"
}

baseline_fps() {  # frames window capture -> fps
  local out
  out=$("$bin/$baseline" "$1" "${2%x*}" "${2#*x}" "${3%x*}" "${3#*x}") || {
    echo "baseline failed" >&2
    exit 1
  }
  echo "$out" | sed -E 's/.*= ([0-9.]+) fps.*/\1/'
}

# llvmpipe's speed drifts by up to 30% within a run, so each round times the baseline
# right beside the program, the two taking turns at going first, and the figure is the
# median of the rounds' ratios; the spread shows how far the machine swung.
rounds=${ROUNDS:-7}
(( rounds >= 7 )) || rounds=7
target=${SECONDS_PER_RUN:-3}
setups=${SETUPS:-"800x480:320x240 320x240:320x240 800x480:1024x1024"}
failed=0
for setup in $setups; do
  window=${setup%%:*} capture=${setup#*:}
  # Calibration: the frame loop's real time per board millisecond over a short stretch.
  program_fps "$window" "$capture" 6000 > "$work/fps"
  read -r frames fps < "$work/fps"
  per_ms=$(echo "(1 / $fps) * $frames / 4000" | bc -l)
  long_ms=$(echo "scale=0; 2000 + $target / $per_ms / 1" | bc -l)
  (( long_ms >= 6000 )) || long_ms=6000
  (( long_ms <= 600000 )) || long_ms=600000
  echo "$window, capture $capture: timed stretch of $((long_ms - 2000)) board ms ($frames frames per 4000)"
  ratios=()
  for round in $(seq 1 "$rounds"); do
    # The board's clock is virtual: the frame count of round 1 holds for every round.
    if (( round % 2 )); then
      program_fps "$window" "$capture" "$long_ms" > "$work/fps"
      read -r frames fps < "$work/fps"
      base=$(baseline_fps "$frames" "$window" "$capture")
    else
      base=$(baseline_fps "$frames" "$window" "$capture")
      program_fps "$window" "$capture" "$long_ms" > "$work/fps"
      read -r frames fps < "$work/fps"
    fi
    ratio=$(echo "$fps / $base" | bc -l)
    ratios+=("$ratio")
    printf '%s, capture %s, round %d: %s %.1f fps, baseline %.1f fps, ratio %.2f\n' "$window" "$capture" \
      "$round" "$program" "$fps" "$base" "$ratio"
  done
  sorted=$(printf '%s\n' "${ratios[@]}" | sort -g)
  median=$(echo "$sorted" | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
  low=$(echo "$sorted" | head -1)
  high=$(echo "$sorted" | tail -1)
  met="met"
  if (( $(echo "$median < 0.9" | bc -l) )); then
    met="NOT met"
    failed=1
  fi
  printf '%s %s, capture %s: ratio %.2f of the baseline, median of %d rounds, spread %.2f-%.2f | goal >= 0.90: %s\n' \
    "$program" "$window" "$capture" "$median" "$rounds" "$low" "$high" "$met"
done
exit $failed
