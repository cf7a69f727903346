#!/usr/bin/env bash
# brookmere's frame loop against the baseline, in the same run.
#
# brookmere runs twice on a fresh board with a scripted stream of board time (short and
# long); the difference of the two wall times over the difference of their frame counts
# is the frame loop's cost without start-up. The capture is set faster than the swap, so
# that every pass of the loop fills and uploads one buffer at once, as the baseline
# does, and the swap alone paces it. The board's clock is virtual, so a run is the same
# every time: the frames are counted in a traced run, and the timed run is not traced.
# Usage: run.sh BIN_DIR   (BIN_DIR holds brookmere and stream_fps_baseline)
set -euo pipefail
bin=${1:?usage: run.sh BIN_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

run_brookmere() {  # board milliseconds -> "frames seconds"
  local ms=$1 dir="$work/run$1"
  mkdir -p "$dir"
  printf 'set bce.rate 1000\nwait 1500\nwait %s\nkey VK_RETURN\n' "$ms" > "$dir/script"
  local start end frames
  BOARD_DIR="$dir/counted" BOARD_SCRIPT="$dir/script" BOARD_TRACE=+bce "$bin/brookmere" >/dev/null 2>"$dir/err"
  frames=$(grep -c '= frame' "$dir/err" || true)
  start=$(date +%s.%N)
  BOARD_DIR="$dir/board" BOARD_SCRIPT="$dir/script" "$bin/brookmere" >/dev/null
  end=$(date +%s.%N)
  echo "$frames $(echo "$end - $start" | bc -l)"
}

# llvmpipe's speed drifts by up to 30% within a run, so each round times the baseline
# right beside brookmere, and the figure is the median of the rounds' ratios.
rounds=${ROUNDS:-3}
ratios=()
for round in $(seq 1 "$rounds"); do
  read -r f1 t1 < <(run_brookmere 2000)
  read -r f2 t2 < <(run_brookmere 32000)
  baseline_frames=$((f2 - f1))
  baseline=$("$bin/stream_fps_baseline" "$baseline_frames")
  base_fps=$(echo "$baseline" | sed -E 's/.*= ([0-9.]+) fps/\1/')
  fps=$(echo "($f2 - $f1) / ($t2 - $t1)" | bc -l)
  ratio=$(echo "$fps / $base_fps" | bc -l)
  ratios+=("$ratio")
  printf 'round %d: %s; brookmere %d frames in %.3f s = %.1f fps; ratio %.2f\n' "$round" "$baseline" \
    "$baseline_frames" "$(echo "$t2 - $t1" | bc -l)" "$fps" "$ratio"
done
median=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}')
printf 'ratio: %.2f of the baseline, median of %d rounds (goal >= 0.90)\n' "$median" "$rounds"
if (( $(echo "$median < 0.9" | bc -l) )); then
  echo "below the goal"
  exit 1
fi
