#!/usr/bin/env bash
# The dialog scene of the framework demo on a real terminal (tmux, 80x25): Tab and Shift+Tab
# move the focus (the terminal's cursor follows it), Space toggles a check box and presses a
# button on the key's release, Alt+letter presses a check box and the OK button, Enter presses
# the button with the default look, and a mouse click presses a button.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"

launch dialog 80 25 "'$demo' dialog"
wait_for dialog "UI framework demo: dialog" || { fail "the demo did not start"; screen_of dialog >&2; }

t send-keys -t dialog Enter
expect_screen dialog "Every control" "Enter runs the dialog"
expect_cursor dialog "7,7" "the first check box has the focus"

t send-keys -t dialog Space
expect_screen dialog "[ ] Read-only" "Space toggles the focused check box"
t send-keys -t dialog M-h
expect_screen dialog "[√] Hidden" "Alt+H checks Hidden"
t send-keys -t dialog Tab
expect_cursor dialog "35,8" "Tab: the radio group, on its chosen item"
t send-keys -t dialog BTab
expect_cursor dialog "7,7" "Shift+Tab: back to the check boxes"

click dialog 56 20
expect_screen dialog "Test pressed 1 time" "a click on the Test button"
t send-keys -t dialog Space
expect_screen dialog "Test pressed 2 times" "Space on the focused button"
# The clicked button has the focus, and with it the default look: Enter presses it.
t send-keys -t dialog Enter
expect_screen dialog "Test pressed 3 times" "Enter presses the focused button"
t send-keys -t dialog M-o
expect_screen dialog "OK: attr 6 units 1 count 512 pattern 55AA colour 0 name 0 cluster 3" "Alt+O ends the dialog with OK"

t send-keys -t dialog M-x
check_restored dialog 0

finish
