# Shared by the tmux tests of the demos: a tmux server of their own, panes that record the
# terminal modes and the exit code around the demo, and the checks of the screen, the cursor
# and the restore.
# Source it with the demo's path in $1; it sets demo, work and failures.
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

expect_not_screen() {
  local pane=$1 text=$2 what=$3
  if screen_of "$pane" | grep -qF -- "$text"; then
    fail "$pane: $what: \"$text\" shown"
    screen_of "$pane" >&2
  fi
}

# Waits up to 10 s for the pane's cursor to stand at X,Y.
expect_cursor() {
  local pane=$1 at=$2 what=$3
  for _ in $(seq 100); do
    [ "$(t display -p -t "$pane" '#{cursor_x},#{cursor_y}')" = "$at" ] && return 0
    sleep 0.1
  done
  fail "$pane: $what: the cursor is at $(t display -p -t "$pane" '#{cursor_x},#{cursor_y}'), not $at"
}

# A left click at the screen cell X Y (counted from 0), as SGR mouse reports.
click() {
  local pane=$1 x=$(($2 + 1)) y=$(($3 + 1))
  t send-keys -t "$pane" -l $'\e[<0;'"$x;$y"'M'
  t send-keys -t "$pane" -l $'\e[<0;'"$x;$y"'m'
}

# Runs Command (the demo, with what else it needs) in a pane of its own at Columns x Rows. The
# shell around it records the terminal modes before and after, the times around it and its
# exit code, then keeps the pane open.
launch() {
  local name=$1 columns=$2 rows=$3 command=$4
  t new-session -d -s "$name" -x "$columns" -y "$rows" \
    "stty -g >'$work/$name.before'; date +%s.%N >'$work/$name.start'; $command; echo \$? >'$work/$name.rc';
     date +%s.%N >'$work/$name.end'; stty -g >'$work/$name.after'; sleep 600"
}

# The demo in a pane (or Command, when given), shown and with its terminal modes on.
start() {
  local name=$1 columns=$2 rows=$3 command=${4:-"'$demo'"}
  launch "$name" "$columns" "$rows" "$command"
  wait_for "$name" "Platform demo ${columns}x${rows}" || { fail "$name: the demo did not start"; screen_of "$name" >&2; }
  # So that the checks after the end mean something: the modes are on while it runs.
  local modes
  modes=$(t display -p -t "$name" '#{alternate_on} #{mouse_sgr_flag}')
  [ "$modes" = "1 1" ] || fail "$name: alternate screen / SGR mouse not on while the demo runs: $modes"
}

# The demo's process under the pane's shell.
demo_pid() {
  local shell
  shell=$(t display -p -t "$1" '#{pane_pid}')
  pgrep -P "$shell" | head -1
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

# Sends Signal to the demo of the pane and checks the restore, with exit code Code.
signal_and_check() {
  local name=$1 signal=$2 code=$3 pid
  pid=$(demo_pid "$name")
  if [ -z "$pid" ]; then
    fail "$name: no demo process under the pane's shell"
    return
  fi
  kill -"$signal" "$pid"
  check_restored "$name" "$code"
}

# The verdict; Message (default "tmux checks passed") is printed when every check held.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "${1:-tmux checks passed}"
}

# The program in pane main (80x25, in English) with the fixture folder as drive D:, up to its
# first screen.
start_on_fixture() {
  launch main 80 25 "cd '$work' && '$demo' --drive=D:'$work/fixture' e"
  wait_for main "Alt+D: open disk" || { fail "the program did not start"; screen_of main >&2; }
}

# Ctrl+O in pane main and the image's DOS name typed into the dialog, then Enter.
open_image() {  # dos-name
  t send-keys -t main C-o
  expect_screen main "Open drive image" "Ctrl+O opens the image dialog"
  t send-keys -t main -l "$1"
  t send-keys -t main Enter
}

# Row Row of pane main (counted from 0), and a wait up to 5 s for it to match Pattern.
row_of() { screen_of main | sed -n "$(($1 + 1))p"; }
expect_row() {
  local row=$1 pattern=$2 what=$3 shown
  for _ in $(seq 50); do
    shown=$(row_of "$row")
    [[ "$shown" =~ $pattern ]] && return 0
    sleep 0.1
  done
  fail "$what: row $row is \"$shown\""
}
