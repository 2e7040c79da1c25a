#!/usr/bin/env bash
# diskprobe against dd and cmp: descriptions of small images, reads equal to dd's, writes that
# read back and touch nothing else, refused writes, errors as one line on standard error, and
# images whose checksum no read changes.
set -u
probe=$(realpath "$1")
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# N bytes of a fixed pseudo-random stream (SEED picks which).
bytes() {  # count seed
  openssl enc -aes-128-ctr -nosalt -K "$(printf '%032x' "$2")" -iv 0 </dev/zero 2>/dev/null | head -c "$1"
}

run() {  # args...: stdout to $work/out, stderr to $work/err, the status in $status
  timeout 60 "$probe" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

expect_error() {  # status text what
  [ "$status" -eq "$1" ] || fail "$3: exit $status, not $1"
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$3: standard error is not one line: $(cat "$work/err")"
  grep -qF "$2" "$work/err" || fail "$3: \"$2\" not in: $(cat "$work/err")"
}

# 1. Descriptions of small images: the size rounded up to whole sectors, and a geometry that
#    the image fills.
while read -r size sectors geometry text; do
  truncate -s "$size" "$work/small.img"
  run describe "$work/small.img"
  [ "$status" -eq 0 ] || fail "describe $size: exit $status: $(cat "$work/err")"
  want=$(printf 'sectors %s\nsector-size 512\ngeometry %s\nsize %s' "$sectors" "$geometry" "$text")
  [ "$(cat "$work/out")" = "$want" ] || fail "describe $size: got $(cat "$work/out")"
  [ "$sectors" -eq $((($(stat -c %s "$work/small.img") + 511) / 512)) ] || fail "describe $size: not the stat size"
  rm -f "$work/small.img"
done <<'SIZES'
0 0 0/1/1 0.00 kiB
1 1 1/1/1 0.50 kiB
511 1 1/1/1 0.50 kiB
512 1 1/1/1 0.50 kiB
368640 720 11/1/63 360.0 kiB
1474560 2880 2/16/63 1.41 MiB
SIZES

# 2. Reads against dd, from a relative path too.
bytes $((4096 * 512)) 1 >"$work/disk.img"
sum=$(sha256sum <"$work/disk.img")
while read -r first count; do
  run read "$work/disk.img" "$first" "$count"
  [ "$status" -eq 0 ] || fail "read $first $count: exit $status: $(cat "$work/err")"
  [ -s "$work/err" ] && fail "read $first $count: wrote to standard error: $(cat "$work/err")"
  dd if="$work/disk.img" bs=512 skip="$first" count="$count" status=none | cmp -s - "$work/out" ||
    fail "read $first $count differs from dd"
done <<'RANGES'
0 100
0 1
63 2
1000 2049
4000 96
RANGES
(cd "$work" && timeout 60 "$probe" read disk.img 10 5) | cmp -s - <(dd if="$work/disk.img" bs=512 skip=10 count=5 status=none) ||
  fail "a relative path does not read the same"

# 3. Past the end: the sectors inside, then the error.
run read "$work/disk.img" 4090 10
expect_error 1 "Invalid sector number" "read past the end"
dd if="$work/disk.img" bs=512 skip=4090 status=none | cmp -s - "$work/out" || fail "read past the end: not the sectors inside"
run read "$work/disk.img" 4096 1
expect_error 1 "Invalid sector number" "read beyond the end"
[ -s "$work/out" ] && fail "read beyond the end wrote sectors"
[ "$(sha256sum <"$work/disk.img")" = "$sum" ] || fail "a read changed the image"

# 4. Writes: the range reads back, and nothing else of the image changed.
cp "$work/disk.img" "$work/copy.img"
bytes $((37 * 512)) 2 >"$work/data"
run write "$work/copy.img" 777 <"$work/data"
[ "$status" -eq 0 ] || fail "write: exit $status: $(cat "$work/err")"
[ -s "$work/out" ] || [ -s "$work/err" ] && fail "write printed something: $(cat "$work/out" "$work/err")"
run read "$work/copy.img" 777 37
cmp -s "$work/data" "$work/out" || fail "the written range does not read back"
cp "$work/disk.img" "$work/want.img"
dd if="$work/data" of="$work/want.img" bs=512 seek=777 conv=notrunc status=none
cmp -s "$work/want.img" "$work/copy.img" || fail "the write changed more than its range"
head -c 100 "$work/data" >"$work/partial"
run write "$work/copy.img" 0 <"$work/partial"
expect_error 2 "whole number of sectors" "a partial sector"
cmp -s "$work/want.img" "$work/copy.img" || fail "a refused write changed the image"

# 5. An image that may not be written is opened read-only: writes are refused.
chmod 0444 "$work/copy.img"
run write "$work/copy.img" 5 <"$work/data"
expect_error 1 "File access denied" "write to a read-only image"
cmp -s "$work/want.img" "$work/copy.img" || fail "a read-only image was written"
run read "$work/copy.img" 0 4096
cmp -s "$work/want.img" "$work/out" || fail "a read-only image does not read"

# 6. Read errors of the DOS that serves the image.
printf 'dosfail=eio@read\n' >"$work/machine"
run --machine="$work/machine" --dump="$work/screen" read "$work/disk.img" 0 8
expect_error 1 "Read fault error" "a DOS read error"
cmp -s "$work/out" <(head -c 4096 /dev/zero) || fail "failed sectors do not read as zeros"
# The status line, the screen's last row, reports the last failed sector.
[ "$(sed -n 25p "$work/screen" | sed 's/ *$//')" = " Sector 7: Read fault error" ] ||
  fail "the status line shows: $(sed -n 25p "$work/screen")"

# 7. Files that are no image, and bad arguments.
run read "$work/missing.img" 0 1
expect_error 2 "File not found" "a missing image"
run read "$work/disk.img" 0 x
expect_error 2 "COUNT" "a bad count"
run frobnicate "$work/disk.img"
expect_error 2 "usage" "an unknown command"
run --disk="$work/missing.img" describe "$work/disk.img"
[ "$status" -ne 0 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "--disk= with a missing file: exit $status"

# 8. A FAT image made by mkfs.fat: its boot sector as dd reads it.
if command -v mkfs.fat >/dev/null; then
  mkfs.fat -C -F 16 "$work/fat.img" 20480 >/dev/null 2>&1 || fail "mkfs.fat failed"
  fatsum=$(sha256sum <"$work/fat.img")
  run describe "$work/fat.img"
  grep -qx "sectors 40960" "$work/out" || fail "FAT image: $(cat "$work/out")"
  run read "$work/fat.img" 0 64
  dd if="$work/fat.img" bs=512 count=64 status=none | cmp -s - "$work/out" || fail "FAT image: sectors 0-63 differ"
  [ "$(sha256sum <"$work/fat.img")" = "$fatsum" ] || fail "a read changed the FAT image"
fi

[ "$(sha256sum <"$work/disk.img")" = "$sum" ] || fail "the tests changed the image"
[ "$failures" -eq 0 ] || exit 1
echo "diskprobe: all checks passed"
