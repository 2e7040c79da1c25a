#!/usr/bin/env bash
# How much of a core the platform demo costs while it waits for a key: the demo runs in a tmux
# pane, and its CPU time (user + system, /proc/PID/stat) is read across a quiet spell.
# Usage: idle_cpu.sh [DEMO [SECONDS]]   (default build/platform-demo, 10 s). A measurement,
# not a test: it prints the figure and fails only when the demo cannot be measured.
set -u
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed" >&2; exit 77; }
here=$(cd "$(dirname "$0")" && pwd)
demo=${1:-$here/../../build/platform-demo}
seconds=${2:-10}
socket="salvage-idle-$$-$RANDOM"

t() { tmux -L "$socket" -f /dev/null "$@"; }
trap 't kill-server >/dev/null 2>&1' EXIT

t new-session -d -s idle -x 80 -y 25 "'$demo'; sleep 600"
for _ in $(seq 100); do
  t capture-pane -p -t idle | grep -qF "Platform demo" && break
  sleep 0.1
done
shell=$(t display -p -t idle '#{pane_pid}')
pid=$(pgrep -P "$shell" | head -1)
[ -n "$pid" ] || { echo "the demo did not start" >&2; exit 1; }
sleep 1  # past the start-up

# Fields 14 and 15 of /proc/PID/stat: user and system time in clock ticks. The name field
# may hold blanks, so count from the closing parenthesis.
cpu_ticks() { sed 's/.*) //' "/proc/$pid/stat" | awk '{ print $12 + $13 }'; }
hz=$(getconf CLK_TCK)
before=$(cpu_ticks)
start=$(date +%s.%N)
sleep "$seconds"
after=$(cpu_ticks)
end=$(date +%s.%N)
awk -v b="$before" -v a="$after" -v s="$start" -v e="$end" -v hz="$hz" \
  'BEGIN { printf "idle CPU: %.2f %% of a core over %.1f s (%d ticks at %d Hz)\n", 100 * (a - b) / hz / (e - s), e - s, a - b, hz }'
