#!/usr/bin/env bash
# Runs the program headless on one script, in a folder of its own:
#   run_script.sh PROGRAM SCRIPT
# The program's arguments come from SCRIPT's sibling NAME.args (one line), else "e" (English).
# The script's "dump FILE" steps write into that folder; when NAME.check exists it runs
# afterwards as "bash NAME.check FOLDER" and fails the test with a message of its own.
# A scene that needs files has NAME.fixture: "bash NAME.fixture FOLDER" builds them below
# FOLDER and prints the host options that reach them (--disk=..., --drive=L:DIR), one a line.
set -u
program=$(realpath "$1")
script=$(realpath "$2")
base=${script%.script}
name=$(basename "$base")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

args=(e)
[ -f "$base.args" ] && read -r -a args <"$base.args"
options=()
if [ -f "$base.fixture" ]; then
  listed=$(bash "$base.fixture" "$work/fixture") || { echo "FAIL: $name: the fixture failed" >&2; exit 1; }
  mapfile -t options <<<"$listed"
fi

if ! (cd "$work" && timeout 60 "$program" --headless --clock=virtual --size=80x25 "${options[@]}" \
        --script="$script" "${args[@]}" >"$work/stdout" 2>"$work/stderr"); then
  echo "FAIL: $name ended with an error:" >&2
  cat "$work/stderr" >&2
  exit 1
fi
if [ -f "$base.check" ] && ! bash "$base.check" "$work"; then
  echo "FAIL: $name: the checks of $base.check failed" >&2
  exit 1
fi
echo "$name: passed"
