#!/usr/bin/env bash
# The sector view on the 64-sector pattern image, headless: what opening shows (against a
# golden dump), the hex/text switch, the encoding menu, and what each way of saving or leaving
# does to the image, checked with cmp after every run.
#   headless_test.sh VIEWERHOST GOLDEN_DIR
# With UPDATE_GOLDEN=1 the dumps of this run become the golden files.
set -u
host=$(realpath "$1")
golden=$(realpath "$2")
here=$(dirname "$(realpath "$0")")
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

bash "$here/make_pattern.sh" "$work/original.img" || exit 1

# run NAME [OPTIONS...]: the script on standard input, over a fresh copy of the image.
run() {
  local name=$1
  shift
  cp "$work/original.img" "$work/$name.img"
  cat >"$work/$name.script"
  if ! (cd "$work" && timeout 60 "$host" --headless --clock=virtual --size=80x25 --script="$work/$name.script" \
      "$work/$name.img" "$@" >"$work/$name.out" 2>&1); then
    fail "$name: the run ended with an error:"
    cat "$work/$name.out" >&2
    return 1
  fi
}
# The differences of the run's image from the original, as cmp -l prints them.
differences() { cmp -l "$work/original.img" "$work/$1.img" | awk '{print $1, $2, $3}'; }
expect_unchanged() { cmp -s "$work/original.img" "$work/$1.img" || fail "$1: the image changed: $(differences "$1" | head -3)"; }

run open <<'SCRIPT'
expect " phys.sec:0         [CHS:0:0:1]" 1
expect " 0000: 00 00 00 00-04 05 06 07-08 09 0A 0B-0C 0D 0E 0F" 2
expect "View: OEM-DOS (=0  |+0  )" 24
dump-attr open.dump
# F3: the text view, 64 characters a line; F2 back.
key F3
expect " 0040: @ABCDEFGHIJKLMNO" 3
key F2
expect " 0010: 10 11 12 13" 3
# The encoding menu: CP-1251, Unicode, then OEM-DOS again.
key F8
expect "CP-1251 (Windows russian)"
key Down
key Enter
expect "View: CP-1251 (=0  |+0  )" 24
key F8
key Down
key Enter
expect "View: Unicode (=0  |+0  )" 24
key F3
expect " 0080: " 3
key F2
key F8
key Up
key Up
key Enter
expect "View: OEM-DOS" 24
# The last sector's last line, then the end mark.
key Ctrl+End
key Down
expect " 01F0: F0 F1 F2 F3" 22
expect " [End of records]" 23
key Alt+X
SCRIPT
expect_unchanged open
if [ -f "$work/open.dump" ]; then
  if [ "${UPDATE_GOLDEN:-0}" = 1 ]; then
    cp "$work/open.dump" "$golden/open.dump"
    echo "updated $golden/open.dump"
  elif ! cmp -s "$work/open.dump" "$golden/open.dump"; then
    fail "open.dump differs from its golden file:"
    diff "$golden/open.dump" "$work/open.dump" | head -20 >&2
  fi
else
  fail "open: no dump written"
fi

# The first sector of the second cylinder: 64 sectors have one head of 63.
run last --sector 63 <<'SCRIPT'
expect " phys.sec:63        [CHS:1:0:1]" 1
expect " 0000: 3F 00 00 00" 2
key Alt+X
SCRIPT
expect_unchanged last

# One typed byte, Ctrl+W and Yes: exactly that byte changes.
run write <<'SCRIPT'
key Ctrl+E
type "41"
expect " 0000: 41 00 00 00" 2
key Ctrl+W
expect "Sector 0 was modified."
expect "Save?"
expect-not "Cancel"
key Enter
expect "View: OEM-DOS (=0  |+0  )" 24
key Alt+X
SCRIPT
[ "$(differences write)" = "1 0 101" ] || fail "write: cmp -l gives \"$(differences write)\", not one byte 0 -> 101"

# Ctrl+W and No, then leaving: Cancel stays, No gives the edit up; nothing is written.
run leave-no <<'SCRIPT'
key Ctrl+E
type "7"
key Ctrl+W
expect "Sector 0 was modified."
key Tab
key Enter
key Ctrl+End
expect "Cancel"
key Tab
key Tab
key Enter
expect " phys.sec:0 "
expect " 0000: 70 00 00 00" 2
key Alt+X
expect "Sector 0 was modified."
key Tab
key Enter
SCRIPT
expect_unchanged leave-no

# Backspace shows the byte as read again; the sector stays modified, and Yes writes what is
# shown: the image as it was.
run backspace <<'SCRIPT'
key Ctrl+E
type "9"
expect " 0000: 90 00 00 00" 2
key Backspace
expect " 0000: 00 00 00 00" 2
key Ctrl+W
expect "Sector 0 was modified."
key Enter
key Alt+X
SCRIPT
expect_unchanged backspace

# Leaving a modified sector by moving on: Yes writes it and moves.
run leave-yes --sector 5 <<'SCRIPT'
expect " phys.sec:5 "
key Ctrl+E
type "AB"
key Ctrl+PgDn
expect "Sector 5 was modified."
key Enter
expect " [End of records]" 23
key Alt+X
SCRIPT
[ "$(differences leave-yes)" = "2561 5 253" ] || fail "leave-yes: cmp -l gives \"$(differences leave-yes)\""

# A FAT12 floppy: its boot sector in the view, one byte of its OEM name written.
if command -v mkfs.fat >/dev/null 2>&1; then
  rm -f "$work/fat.img"
  mkfs.fat -C -F 12 -n SALVAGE "$work/fat.img" 1440 >/dev/null || fail "mkfs.fat failed"
  cp "$work/fat.img" "$work/original.img"
  run fat <<'SCRIPT'
expect " phys.sec:0         [CHS:0:0:1]" 1
expect " 0000: EB 3C 90 6D-6B 66 73 2E" 2
expect "mkfs.fat" 2
key Ctrl+E
key Right
key Right
key Right
type "M"
key F3
key F2
expect " 0000: EB 3C 90 4D-6B 66 73 2E" 2
key Ctrl+W
expect "Sector 0 was modified."
key Enter
key Alt+X
SCRIPT
  [ "$(differences fat)" = "4 155 115" ] || fail "fat: cmp -l gives \"$(differences fat)\""
else
  echo "mkfs.fat is not installed: the FAT image run is skipped"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "viewerhost headless checks passed"
