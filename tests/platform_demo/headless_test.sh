#!/usr/bin/env bash
# Headless runs of the platform demo: repeatable dumps, the double-click window on the virtual
# clock, and a failed expect that ends the run with the screen shown.
set -u
demo=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

run() {  # script-file dump-file [more host options]
  local script=$1 dump=$2
  shift 2
  timeout 60 "$demo" --headless --clock=virtual --size=80x25 --script="$script" --dump="$dump" "$@" \
    >"$work/out" 2>"$work/err"
}

# 1. The same script twice gives the same dump, byte for byte.
cat >"$work/keys.txt" <<'SCRIPT'
key Ctrl+Up
expect "KeyDown scan 48h shift 04h"
key F10
key Alt+D
type "aф"
mouse click left 10 5
tick 3
mouse move 20 7
wait-idle
key Alt+X
SCRIPT
run "$work/keys.txt" "$work/dump1" || fail "first run: exit $?: $(cat "$work/err")"
run "$work/keys.txt" "$work/dump2" || fail "second run: exit $?: $(cat "$work/err")"
cmp -s "$work/dump1" "$work/dump2" || fail "the two dumps differ: $(diff "$work/dump1" "$work/dump2" | head)"
grep -q "MouseMove buttons . double . x 20 y 7" "$work/dump1" || fail "the last event is not in the dump"

# 2. Two presses 7 ticks apart make a double click; 9 ticks apart they do not.
cat >"$work/double.txt" <<'SCRIPT'
mouse click left 10 5
tick 7
mouse click left 10 5
expect "MouseDown buttons 1 double 1 x 10 y 5"
key Alt+X
SCRIPT
run "$work/double.txt" "$work/double.dump" || fail "double click within 8 ticks: exit $?: $(cat "$work/err")"
cat >"$work/single.txt" <<'SCRIPT'
mouse click left 10 5
tick 9
mouse click left 10 5
expect "MouseDown buttons 1 double 0 x 10 y 5"
expect-not "double 1"
key Alt+X
SCRIPT
run "$work/single.txt" "$work/single.dump" || fail "presses 9 ticks apart: exit $?: $(cat "$work/err")"

# 3. A failed expect ends the run non-zero and shows the screen.
cat >"$work/bad.txt" <<'SCRIPT'
key F1
expect "text that is never shown"
key Alt+X
SCRIPT
if run "$work/bad.txt" "$work/bad.dump"; then
  fail "a failed expect ended the run with exit 0"
fi
grep -q "Platform demo 80x25" "$work/err" || fail "a failed expect did not print the screen: $(head -5 "$work/err")"
grep -q "KeyDown scan 3Bh" "$work/err" || fail "the printed screen is not the last one"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "headless checks passed"
