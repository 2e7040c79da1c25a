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

# The driver to time: $1 when given, else the target $2 of a release build in build-bench/.
bench_probe() {
  local probe=$1
  if [ -z "$probe" ]; then
    cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSALVAGE_TESTS=OFF >/dev/null
    cmake --build build-bench --target "$2" -j 3 >/dev/null
    probe=build-bench/$2
  fi
  realpath "$probe"
}

# $2 MiB of pseudo-random bytes from the fixed key $3 (32 hex digits) into $1.
random_image() {
  { openssl enc -aes-128-ctr -nosalt -K "$3" -iv 0 </dev/zero 2>/dev/null || true; } | head -c $(($2 * 1048576)) >"$1"
}
