#!/usr/bin/env bash
# The platform demo's ends that the user does not choose, on a real terminal: standard input
# at its end (from /dev/null, from a pipe whose writer is gone) ends the run within a second as
# a hang-up does, and SIGQUIT, a crash signal, still gives the terminal back: the modes as
# before, the alternate screen left, mouse reporting off.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"

# --- End of input: exit code 128 + SIGHUP, well within the bound ---
for input in devnull pipe; do
  case $input in
    devnull) launch "$input" 80 25 "'$demo' </dev/null" ;;
    pipe) launch "$input" 80 25 ": | '$demo'" ;;
  esac
  check_restored "$input" 129
  [ -s "$work/$input.end" ] || continue
  took=$(awk -v s="$(cat "$work/$input.start")" -v e="$(cat "$work/$input.end")" 'BEGIN { print e - s }')
  awk -v took="$took" 'BEGIN { exit !(took < 5) }' || fail "$input: the run took $took s to end"
done

# --- SIGQUIT: the crash path restores, then the signal ends the process (128 + 3) ---
start quit 80 25 "ulimit -c 0; '$demo'"  # no core file left behind
signal_and_check quit QUIT 131

finish
