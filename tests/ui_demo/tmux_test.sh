#!/usr/bin/env bash
# The dialog scene of the framework demo on a real terminal (tmux, 80x25): Tab and Shift+Tab
# move the focus (the terminal's cursor follows it), Space toggles a check box and presses a
# button on the key's release, Alt+letter presses a check box and the OK button, Enter presses
# the button with the default look, and a mouse click presses a button.
set -u
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
demo=$1
work=$(mktemp -d)
socket="salvage-ui-demo-$$-$RANDOM"
pane=dialog
failures=0

t() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
  t kill-server >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

screen_of() { t capture-pane -p -t "$pane"; }
cursor_of() { t display -p -t "$pane" '#{cursor_x},#{cursor_y}'; }

# Waits up to 10 s for the pane to show Text.
wait_for() {
  local text=$1
  for _ in $(seq 100); do
    screen_of | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  return 1
}

expect_screen() {
  local text=$1 what=$2
  wait_for "$text" || { fail "$what: \"$text\" not shown"; screen_of >&2; }
}

# Waits up to 10 s for the cursor to stand at X,Y.
expect_cursor() {
  local at=$1 what=$2
  for _ in $(seq 100); do
    [ "$(cursor_of)" = "$at" ] && return 0
    sleep 0.1
  done
  fail "$what: the cursor is at $(cursor_of), not $at"
}

# A left click at the screen cell X Y (counted from 0), as SGR mouse reports.
click() {
  local x=$(($1 + 1)) y=$(($2 + 1))
  t send-keys -t "$pane" -l $'\e[<0;'"$x;$y"'M'
  t send-keys -t "$pane" -l $'\e[<0;'"$x;$y"'m'
}

t new-session -d -s "$pane" -x 80 -y 25 \
  "stty -g >'$work/before'; '$demo' dialog; echo \$? >'$work/rc'; stty -g >'$work/after'; sleep 600"
wait_for "UI framework demo: dialog" || { fail "the demo did not start"; screen_of >&2; }

t send-keys -t "$pane" Enter
expect_screen "Every control" "Enter runs the dialog"
expect_cursor "7,7" "the first check box has the focus"

t send-keys -t "$pane" Space
expect_screen "[ ] Read-only" "Space toggles the focused check box"
t send-keys -t "$pane" M-h
expect_screen "[√] Hidden" "Alt+H checks Hidden"
t send-keys -t "$pane" Tab
expect_cursor "35,8" "Tab: the radio group, on its chosen item"
t send-keys -t "$pane" BTab
expect_cursor "7,7" "Shift+Tab: back to the check boxes"

click 56 20
expect_screen "Test pressed 1 time" "a click on the Test button"
t send-keys -t "$pane" Space
expect_screen "Test pressed 2 times" "Space on the focused button"
# The clicked button has the focus, and with it the default look: Enter presses it.
t send-keys -t "$pane" Enter
expect_screen "Test pressed 3 times" "Enter presses the focused button"
t send-keys -t "$pane" M-o
expect_screen "OK: attr 6 units 1 count 512 pattern 55AA colour 0 name 0 cluster 3" "Alt+O ends the dialog with OK"

t send-keys -t "$pane" M-x
for _ in $(seq 100); do
  [ -s "$work/after" ] && break
  sleep 0.1
done
if [ ! -s "$work/after" ]; then
  fail "the demo did not end"
else
  [ "$(cat "$work/rc")" = 0 ] || fail "exit code $(cat "$work/rc"), not 0"
  cmp -s "$work/before" "$work/after" || fail "stty -g before and after differ"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "tmux checks passed"
