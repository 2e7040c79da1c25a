# Timing for the benchmark scripts (sourced, not run).

# The best wall-clock time of $runs runs of a command, its output and messages dropped (the
# scripts check the outputs before they time), in seconds.
best() {
  local best_time="" t start
  for _ in $(seq 1 "${runs:-3}"); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    t=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }')
    if [ -z "$best_time" ] || awk -v t="$t" -v b="$best_time" 'BEGIN { exit !(t < b) }'; then best_time=$t; fi
  done
  echo "$best_time"
}

# The reference's time over ours: 1 is as fast, above 1 faster.
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
