#!/usr/bin/env bash
# How much of a core the platform demo costs while it waits for a key: the demo runs in a tmux
# pane, and its CPU time (user + system, /proc/PID/stat) is read across a quiet spell.
# Usage: idle_cpu.sh [DEMO [SECONDS]]   (default build/platform-demo, 10 s). A measurement,
# not a test: it prints the figure and fails only when the demo cannot be measured.
set -u
here=$(cd "$(dirname "$0")" && pwd)
seconds=${2:-10}
. "$here/../tmux_lib.sh" "${1:-$here/../../build/platform-demo}"

start idle 80 25
pid=$(demo_pid idle)
[ -n "$pid" ] || { echo "the demo did not start" >&2; exit 1; }
sleep 1  # past the start-up

# Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks. The name field
# may hold blanks, so count from the closing parenthesis.
cpu_ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
hz=$(getconf CLK_TCK)
before=$(cpu_ticks)
from=$(date +%s.%N)
sleep "$seconds"
after=$(cpu_ticks)
to=$(date +%s.%N)
awk -v b="$before" -v a="$after" -v s="$from" -v e="$to" -v hz="$hz" \
  'BEGIN { printf "idle CPU: %.2f %% of a core over %.1f s (%d ticks at %d Hz)\n", 100 * (a - b) / hz / (e - s), e - s, a - b, hz }'
[ "$failures" -eq 0 ]
