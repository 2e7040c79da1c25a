#!/usr/bin/env bash
# Runs one demo script headless, twice, and checks the screen dumps it writes: the two runs
# must agree byte for byte, and each dump must match its golden file.
#   run_script.sh DEMO SCRIPT GOLDEN_DIR
# The scene is the script's name up to the first '-' ("list-mouse.script" runs "list"). The
# script's "dump-attr NAME.dump" steps give the dumps; golden files are GOLDEN_DIR/NAME.dump.
# With UPDATE_GOLDEN=1 the dumps of the first run become the golden files (look at each one
# before keeping it).
# A scene that needs files has a fixture, scripts/SCENE.fixture: a bash script run as
# "bash FIXTURE FOLDER" before each run, which builds its tree below FOLDER (the run's own)
# and prints the host options that map it (--drive=L:DIR), one a line.
set -u
demo=$(realpath "$1")
script=$(realpath "$2")
golden=$(realpath "$3")
name=$(basename "$script" .script)
scene=${name%%-*}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fixture="$(dirname "$script")/$scene.fixture"

run() {  # folder
  mkdir -p "$1"
  local options=()
  if [ -f "$fixture" ]; then
    local listed
    listed=$(bash "$fixture" "$1/fixture" 2>"$1/stderr") || return 1
    mapfile -t options <<<"$listed"
  fi
  (cd "$1" && timeout 60 "$demo" --headless --clock=virtual --size=80x25 "${options[@]}" --script="$script" \
    "$scene" >"$1/stdout" 2>"$1/stderr")
}

for pass in 1 2; do
  if ! run "$work/run$pass"; then
    echo "FAIL: run $pass of $name ended with an error:" >&2
    cat "$work/run$pass/stderr" >&2
    exit 1
  fi
done

dumps=$(cd "$work/run1" && ls ./*.dump 2>/dev/null | sed 's|^\./||')
if [ -z "$dumps" ]; then
  echo "FAIL: $name wrote no dump" >&2
  exit 1
fi

failures=0
for dump in $dumps; do
  if ! cmp -s "$work/run1/$dump" "$work/run2/$dump"; then
    echo "FAIL: $dump differs between two runs of the same script:" >&2
    diff "$work/run1/$dump" "$work/run2/$dump" | head -20 >&2
    failures=$((failures + 1))
  fi
  if [ "${UPDATE_GOLDEN:-0}" = 1 ]; then
    cp "$work/run1/$dump" "$golden/$dump"
    echo "updated $golden/$dump"
  elif [ ! -f "$golden/$dump" ]; then
    echo "FAIL: no golden file $golden/$dump (run with UPDATE_GOLDEN=1 and check it)" >&2
    failures=$((failures + 1))
  elif ! cmp -s "$work/run1/$dump" "$golden/$dump"; then
    echo "FAIL: $dump differs from its golden file:" >&2
    diff "$golden/$dump" "$work/run1/$dump" | head -40 >&2
    failures=$((failures + 1))
  fi
done

if [ "$failures" -ne 0 ]; then
  exit 1
fi
echo "$name: $(echo "$dumps" | wc -w) dump(s) match"
