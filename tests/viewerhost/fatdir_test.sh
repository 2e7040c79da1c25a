#!/usr/bin/env bash
# The FAT folder view, headless: every entry shown against istat on the fixture volumes, and
# what each edit and each answer to the save question does to the image (cmp -l).
#   fatdir_test.sh VIEWERHOST FIXTURES_DIR
set -u
host=$(realpath "$1")
fixtures=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
for tool in python3 mcopy istat; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

python3 "$here/fatdir_reference.py" "$host" "$fixtures" || fail "the entries shown differ from istat"

# The FAT16 volume with A.TXT dated 2085-06-01 12:34:56 in the root's ninth slot (line 8): a
# year the two-digit field cannot give back.
cp "$fixtures/fat16.img" "$work/original.img"
touch -d '2085-06-01 12:34:56' "$work/a.txt"
TZ=UTC mcopy -m -i "$work/original.img" "$work/a.txt" ::/A.TXT || exit 1
root=84
entry=$((root * 512 + 8 * 32))

# run NAME: the script on standard input, over a fresh copy of the image, on the root sector.
run() {
  local name=$1
  cp "$work/original.img" "$work/$name.img"
  cat >"$work/$name.script"
  if ! (cd "$work" && timeout 60 "$host" --headless --clock=virtual --size=80x25 --script="$work/$name.script" \
      "$work/$name.img" --sector $root --view fatdir >"$work/$name.out" 2>&1); then
    fail "$name: the run ended with an error:"
    cat "$work/$name.out" >&2
    return 1
  fi
}
differences() { cmp -l "$work/original.img" "$work/$1.img" | awk '{print $1, $2, $3}'; }
# One cmp -l line: the 1-based byte, old and new in octal.
byte_line() { printf '%d %o %o' $(($1 + 1)) "$2" "$3"; }

# From line 9, Left steps back to line 8's last field, then field by field to the day.
to_modified_day() {
  echo "key Ctrl+E"
  for _ in $(seq 9); do echo "key Down"; done
  for _ in $(seq 13); do echo "key Left"; done
}

# The day typed: only the day's bits of the date change, the year stays 2085.
{ to_modified_day; cat <<'SCRIPT'; } | run day
expect "06.85 12:34:56 01.06.85 12:34:56" 11
type "2"
key Ctrl+W
expect "Sector 84 was modified."
key Enter
expect "21 06.85 12:34:56 01.06.85 12:34:56" 11
key Esc
SCRIPT
want=$(byte_line $((entry + 0x18)) 0xC1 0xD5)
[ "$(differences day)" = "$want" ] || fail "day: cmp -l gives \"$(differences day)\", not \"$want\""

# A day that does not fit is refused with a message: nothing to save, the day shown again.
{ to_modified_day; cat <<'SCRIPT'; } | run bad-day
type "4"
expect "41 06.85" 11
key Down
expect "Invalid input."
key Enter
expect "01.06.85 12:34:56 01.06.85 12:34:56" 11
key Esc
SCRIPT
[ -z "$(differences bad-day)" ] || fail "bad-day: the image changed: $(differences bad-day | head -3)"

# No on the save question: nothing is written.
{ to_modified_day; cat <<'SCRIPT'; } | run answer-no
type "2"
key Ctrl+W
expect "Sector 84 was modified."
key Tab
key Enter
key Esc
expect "Sector 84 was modified."
key Tab
key Enter
SCRIPT
[ -z "$(differences answer-no)" ] || fail "answer-no: the image changed: $(differences answer-no | head -3)"

# A on the 'R' letter of README.TXT (line 10) toggles the archive bit; H sets hidden.
# Right steps through each field's text, then on to the next field: 19 of them from the name
# to the 'R' letter.
{ echo "key Ctrl+E"; for _ in $(seq 10); do echo "key Down"; done; for _ in $(seq 19); do echo "key Right"; done
  cat <<'SCRIPT'; } | run letters
type "a"
expect "README   TXT       1000        15 ------" 13
type "h"
expect "README   TXT       1000        15 -H----" 13
key Ctrl+W
expect "Sector 84 was modified."
key Enter
key Esc
SCRIPT
want=$(byte_line $((root * 512 + 10 * 32 + 0x0B)) 0x20 0x02)
[ "$(differences letters)" = "$want" ] || fail "letters: cmp -l gives \"$(differences letters)\", not \"$want\""

[ "$failures" -eq 0 ] && echo "all FAT folder view checks passed"
[ "$failures" -eq 0 ]
