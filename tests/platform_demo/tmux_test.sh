#!/usr/bin/env bash
# The platform demo on a real terminal: tmux at 80x25 and 132x43. Keys, the Cyrillic layout
# switch, SGR mouse clicks, F-keys and Alt+letters reach the demo as the right events; the
# screen shows code page 866 frames; after Alt+X and after SIGTERM the terminal modes are as
# before, the alternate screen is left and mouse reporting is off.
set -u
command -v tmux >/dev/null 2>&1 || { echo "tmux is not installed: skipped"; exit 77; }
demo=$1
work=$(mktemp -d)
socket="salvage-demo-$$-$RANDOM"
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

screen_of() { t capture-pane -p -t "$1"; }

# Waits up to 10 s for the pane to show Text.
wait_for() {
  local pane=$1 text=$2
  for _ in $(seq 100); do
    screen_of "$pane" | grep -qF -- "$text" && return 0
    sleep 0.1
  done
  return 1
}

expect_screen() {
  local pane=$1 text=$2 what=$3
  wait_for "$pane" "$text" || { fail "$pane: $what: \"$text\" not shown"; screen_of "$pane" >&2; }
}

# Starts the demo in a pane of its own at Columns x Rows. The shell around it records the
# terminal modes before and after, and the exit code, then keeps the pane open.
start() {
  local name=$1 columns=$2 rows=$3
  t new-session -d -s "$name" -x "$columns" -y "$rows" \
    "stty -g >'$work/$name.before'; '$demo'; echo \$? >'$work/$name.rc'; stty -g >'$work/$name.after'; sleep 600"
  wait_for "$name" "Platform demo ${columns}x${rows}" || { fail "$name: the demo did not start"; screen_of "$name" >&2; }
  # So that the checks after the end mean something: the modes are on while it runs.
  local modes
  modes=$(t display -p -t "$name" '#{alternate_on} #{mouse_sgr_flag}')
  [ "$modes" = "1 1" ] || fail "$name: alternate screen / SGR mouse not on while the demo runs: $modes"
}

wait_for_end() {
  local name=$1
  for _ in $(seq 100); do
    [ -s "$work/$name.after" ] && return 0
    sleep 0.1
  done
  fail "$name: the demo did not end"
  return 1
}

check_restored() {
  local name=$1 code=$2
  wait_for_end "$name" || return
  [ "$(cat "$work/$name.rc")" = "$code" ] || fail "$name: exit code $(cat "$work/$name.rc"), not $code"
  cmp -s "$work/$name.before" "$work/$name.after" ||
    fail "$name: stty -g before and after differ: $(cat "$work/$name.before") / $(cat "$work/$name.after")"
  local modes
  modes=$(t display -p -t "$name" '#{alternate_on} #{mouse_any_flag} #{mouse_button_flag} #{mouse_sgr_flag}')
  [ "$modes" = "0 0 0 0" ] || fail "$name: alternate screen / mouse reporting still on: $modes"
}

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
shell=$(t display -p -t large '#{pane_pid}')
pid=$(pgrep -P "$shell" | head -1)
if [ -n "$pid" ]; then
  kill -TERM "$pid"
  check_restored large 143
else
  fail "large: no demo process under the pane's shell $shell"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "tmux checks passed"
