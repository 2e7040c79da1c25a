#!/usr/bin/env bash
# The platform demo on a real terminal: tmux at 80x25 and 132x43. Keys, the Cyrillic layout
# switch, SGR mouse clicks, F-keys and Alt+letters reach the demo as the right events; the
# screen shows code page 866 frames; after Alt+X and after SIGTERM the terminal modes are as
# before, the alternate screen is left and mouse reporting is off.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"

# --- 80x25 ---
start small 80 25
expect_screen small "╔" "box characters"
expect_screen small "║" "box characters"
t send-keys -t small C-Up
expect_screen small "KeyDown scan 48h shift 04h" "Ctrl+Up"
t send-keys -t small F1
expect_screen small "KeyDown scan 3Bh shift 00h" "F1"
t send-keys -t small F10
expect_screen small "KeyDown scan 44h shift 00h" "F10"
t send-keys -t small M-d
expect_screen small "KeyDown scan 20h shift 08h char 64h" "Alt+D"
# Cyrillic last but one: the layout stays Russian afterwards (Alt+D would give в).
t send-keys -t small -H d1 84
expect_screen small "KeyDown scan 1Eh shift 00h char E4h" "UTF-8 ф after a layout switch"
t send-keys -t small -l $'\e[<0;10;5M'
expect_screen small "MouseDown buttons 1 double 0 x 9 y 4" "SGR press"
t send-keys -t small -l $'\e[<0;10;5m'
expect_screen small "MouseUp buttons 1 double 0 x 9 y 4" "SGR release"
t send-keys -t small M-x
check_restored small 0

# --- 132x43, ended from outside ---
start large 132 43
expect_screen large "╔" "box characters"
t send-keys -t large C-Up
expect_screen large "KeyDown scan 48h shift 04h" "Ctrl+Up"
t send-keys -t large -l $'\e[<0;100;40M'
expect_screen large "MouseDown buttons 1 double 0 x 99 y 39" "SGR press"
t send-keys -t large -l $'\e[<0;100;40m'
expect_screen large "MouseUp buttons 1 double 0 x 99 y 39" "SGR release"
signal_and_check large TERM 143

finish
