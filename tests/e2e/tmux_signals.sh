#!/usr/bin/env bash
# The program on a real terminal (tmux) ended by each signal whose default action ends a
# process and that it does not take as a request: the terminal is restored first (stty -g as
# before, no alternate screen, no mouse reporting, the cursor shown), and the signal still ends
# it as it would (exit status 128 + the signal).
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"

for signal in PIPE USR1 USR2 ALRM XFSZ XCPU VTALRM; do
  name=$(echo "$signal" | tr 'A-Z' 'a-z')
  # XFSZ and XCPU dump core by default: no core file in the build tree.
  launch "$name" 80 25 "cd '$work' && ulimit -c 0 && '$demo' e"
  wait_for "$name" "Alt+D: open disk" || { fail "$name: the program did not start"; screen_of "$name" >&2; continue; }
  # So that the checks after the end mean something: the modes are on while it runs.
  modes=$(t display -p -t "$name" '#{alternate_on} #{mouse_sgr_flag} #{cursor_flag}')
  [ "$modes" = "1 1 0" ] || fail "$name: alternate screen / SGR mouse on and cursor hidden not so while it runs: $modes"
  signal_and_check "$name" "$signal" $((128 + $(kill -l "$signal")))
  [ "$(t display -p -t "$name" '#{cursor_flag}')" = "1" ] || fail "$name: the cursor is still hidden"
done

finish "signal tmux checks passed"
