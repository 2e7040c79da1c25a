# What the tmux tests of the platform demo share, sourced with the demo's path as $1: a tmux
# server of their own, panes running the demo, checks of the screen and of the terminal
# modes after the end, and the count of failed checks. Exits 77 when tmux is missing.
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

# The verdict; Message is printed when every check held.
finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  local message=$1
  echo "$message"
}
