#!/usr/bin/env bash
# scanprobe's command line and errors: one line on standard error and a non-zero status; a
# blank disk gives no candidate.
set -u
probe=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail=0
truncate -s 1M "$work/blank.img"
check() {  # WANTED-STATUS ARGS...
  local want=$1
  shift
  "$probe" "$@" >"$work/out" 2>"$work/err"
  local got=$?
  if [ "$got" != "$want" ] || [ "$want" != 0 ] && [ "$(wc -l <"$work/err")" != 1 ]; then
    echo "scanprobe $*: status $got (wanted $want), stderr: $(cat "$work/err")"
    fail=1
  fi
}
check 2 "$work/blank.img"
check 2 "$work/blank.img" ntfsx
check 2 "$work/blank.img" fat --first 10 --last 5
check 2 "$work/blank.img" fat --first 0 --last 2048
check 1 "$work/missing.img" fat
check 0 "$work/blank.img" fat --first 0 --last 2047
if [ -s "$work/out" ]; then
  echo "a blank disk gave candidates: $(cat "$work/out")"
  fail=1
fi
exit $fail
