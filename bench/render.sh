#!/usr/bin/env bash
# What the terminal is sent: the bytes of one PgDn in the sector editor against those of a whole
# frame, and the time to the first frame against less opening a file, both in an 80 x 25 tmux
# pane recorded by script(1). Prints the numbers and the ratios (goals: a PgDn at most half a
# whole frame; the first frame within 2 x of less). Not a test.
#
#   bench/render.sh [SALVAGE]
#
# Without SALVAGE a release build is made in build-bench/. Needs tmux and script.
set -euo pipefail
cd "$(dirname "$0")/.."
program=${1:-}
if [ -z "$program" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSALVAGE_TESTS=OFF >/dev/null
  cmake --build build-bench --target salvage -j 4 >/dev/null
  program=build-bench/salvage
fi
program=$(realpath "$program")
command -v tmux >/dev/null && command -v script >/dev/null || { echo "render.sh: needs tmux and script" >&2; exit 1; }
work=$(mktemp -d "${TMPDIR:-/tmp}/render-XXXXXX")
session=render-bench-$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true; rm -rf "$work"' EXIT

# A disk of what disks hold, code and tables and text (the program's own bytes), opened at
# start through a configuration file.
head -c 1048576 "$program" >"$work/disk.img"
truncate -s 1M "$work/disk.img"
printf 'startup=ID:\\disk.img\r\n' >"$work/bench.ini"
{ od -A x -t x1z -v "$work/disk.img" || true; } | head -c 1048576 >"$work/dump.txt" || true

size() { stat -c %s "$1" 2>/dev/null || echo 0; }
# Waits until the pane shows Text; prints the seconds since Start.
wait_for() {
  local text=$1 start=$2
  for _ in $(seq 1 400); do
    if tmux capture-pane -p -t "$session" 2>/dev/null | grep -qF -- "$text"; then
      awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
      return 0
    fi
    sleep 0.01
  done
  echo "render.sh: the pane never showed $text" >&2
  return 1
}
# Waits until the recording stops growing.
settle() {
  local last=-1 now
  for _ in $(seq 1 100); do
    now=$(size "$1")
    [ "$now" = "$last" ] && return 0
    last=$now
    sleep 0.05
  done
}
run() {  # run LOG COMMAND: the command in a fresh pane, recorded
  local log=$1
  shift
  tmux kill-session -t "$session" 2>/dev/null || true
  tmux new-session -d -s "$session" -x 80 -y 25 "script -q -f -c '$*' $log"
}

start=$EPOCHREALTIME
run "$work/salvage.log" "$program --drive=D:$work iniD:\\bench.ini e"
first=$(wait_for "phys.sec:0 " "$start")
settle "$work/salvage.log"
whole=$(size "$work/salvage.log")
tmux send-keys -t "$session" NPage
sleep 0.2
settle "$work/salvage.log"
page=$(( $(size "$work/salvage.log") - whole ))
tmux send-keys -t "$session" M-x

start=$EPOCHREALTIME
run "$work/less.log" "less $work/dump.txt"
less_first=$(wait_for "000010" "$start")
tmux send-keys -t "$session" q

echo "first frame and start: $whole bytes; one PgDn: $page bytes   ratio $(awk -v a="$page" -v b="$whole" 'BEGIN { printf "%.2f", a / b }') (goal at most 0.50)"
echo "first frame: salvage $first s, less $less_first s   ratio $(awk -v a="$first" -v b="$less_first" 'BEGIN { printf "%.2f", a / b }') (goal at most 2)"
