#!/usr/bin/env bash
# The program on a real terminal (tmux, 80x25), in English: the menu bar with the release text
# on row 0, the hint and the free-memory digits on the last row, F10 opening the bar, and Alt+X
# ending the program with the terminal restored.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"

launch main 80 25 "'$demo' e"
wait_for main "Alt+D: open disk" || { fail "the program did not start"; screen_of main >&2; }
modes=$(t display -p -t main '#{alternate_on} #{mouse_sgr_flag}')
[ "$modes" = "1 1" ] || fail "alternate screen / SGR mouse not on while the program runs: $modes"

row0=$(screen_of main | sed -n 1p)
[[ "$row0" =~ ^\ Open\ \ Windows\ \ Tools\ \ Editor\ \ Help\ .*salvage\ 0\.1\ ?$ ]] ||
  fail "row 0 is not the menu bar with the release text at its right: \"$row0\""
last=$(screen_of main | sed -n 25p)
[[ "$last" =~ ^\ Alt\+D:\ open\ disk\ \ \ Ctrl\+O:\ open\ image\ \ \ F10:\ menu\ +[0-9]+$ ]] ||
  fail "the last row is not the hint and the free-memory digits: \"$last\""

t send-keys -t main F10
t send-keys -t main Down
expect_screen main "Drive...        Alt+D" "F10 and Down open the Open menu"
t send-keys -t main Escape
t send-keys -t main Escape
sleep 0.3
expect_not_screen main "Drive..." "Esc closes the menu"

t send-keys -t main M-x
check_restored main 0

finish "program tmux checks passed"
