#!/usr/bin/env bash
# Input that comes in awkward pieces, on a real terminal: a paste whose end marker is cut for
# good still ends, so the keys after it are keys, not text; a key or a mouse report split into
# writes further apart than the 30 ms a lone Esc waits is still that key or that click.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"

# --- A paste whose end marker stops after ESC [ 2 0 ---
start paste 80 25
t send-keys -t paste -H 1b 5b 32 30 30 7e 78 1b 5b 32 30
expect_screen paste "KeyDown scan 2Dh shift 00h char 78h" "the pasted x"
sleep 1  # past the wait for the rest of the marker
t send-keys -t paste F1
expect_screen paste "KeyDown scan 3Bh shift 00h" "F1 after a cut end of paste"
t send-keys -t paste M-x
check_restored paste 0

# --- Split sequences: ESC [ then A; an SGR press in two halves ---
start split 80 25
t send-keys -t split -H 1b 5b
sleep 0.2  # well past the Esc timeout, well within the wait for a started sequence
t send-keys -t split -H 41
expect_screen split "KeyDown scan 48h shift 00h" "Up split after ESC ["
expect_not_screen split "KeyDown scan 1Ah" "Alt+[ out of a split Up"
t send-keys -t split -H 1b 5b 3c 30 3b 31 30
sleep 0.2
t send-keys -t split -H 3b 35 4d
expect_screen split "MouseDown buttons 1 double 0 x 9 y 4" "an SGR press split in two"
t send-keys -t split -l $'\e[<0;10;5m'
expect_screen split "MouseUp buttons 1 double 0 x 9 y 4" "the release after it"
t send-keys -t split M-x
check_restored split 0

finish "tmux input checks passed"
