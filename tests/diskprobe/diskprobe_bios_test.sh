#!/usr/bin/env bash
# diskprobe through the BIOS disk services of the virtual PC (B80, the first --disk=): images
# of floppy size to past 2 TiB (sparse), reads equal to dd's at random ranges and past the 2 GiB
# and 4 GiB marks, sectors past what 32-bit sector numbers reach refused, never wrapped onto low
# sectors; writes that change exactly their range with --writable and nothing without it; the
# same over a loop device when the host gives one; and the devices `enum` lists.
set -u
probe=$(realpath "$1")
work=$(mktemp -d)
loops=()
trap 'for l in "${loops[@]}"; do losetup -d "$l"; done; [ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

bytes() {  # count seed
  openssl enc -aes-128-ctr -nosalt -K "$(printf '%032x' "$2")" -iv 0 </dev/zero 2>/dev/null | head -c "$1"
}

run() {  # args...: stdout to $work/out, stderr to $work/err, the status in $status
  timeout 120 "$probe" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

# Marked data at sector S of IMAGE, so that a read from the wrong place shows.
mark() {  # image sector count seed
  bytes $(($3 * 512)) "$4" | dd of="$1" bs=512 seek="$2" conv=notrunc status=none
}

# Reads of RANGES (first count per line) through B80 against dd.
check_reads() {  # disk image ranges...
  local disk=$1 image=$2 first count
  shift 2
  for range in "$@"; do
    read -r first count <<<"$range"
    run --disk="$disk" read B80 "$first" "$count"
    [ "$status" -eq 0 ] || fail "$image: read $first $count: exit $status: $(cat "$work/err")"
    dd if="$image" bs=512 skip="$first" count="$count" status=none | cmp -s - "$work/out" ||
      fail "$image: read $first $count differs from dd"
  done
}

# Sectors past what the disk reaches: an error, and none of the low sectors instead.
check_refused() {  # disk image first
  run --disk="$1" read B80 "$3" 1
  [ "$status" -eq 1 ] && grep -qF "Invalid sector number" "$work/err" ||
    fail "$2: read at $3: exit $status: $(cat "$work/err")"
  [ -s "$work/out" ] && fail "$2: read at $3 gave sectors"
}

# Writes: refused without --writable, exactly the range with it. The images are compared byte
# by byte (cmp -l) over a window around the range and over their first sectors, where a
# wrapped write would land; small images whole.
check_writes() {  # disk image first
  local disk=$1 image=$2 first=$3 lo=0 span
  span=$(($(stat -c %s "$image") / 512))
  if [ "$span" -gt 131072 ]; then
    lo=$((first - 1024))
    span=2057
  fi
  window() { dd if="$image" bs=512 skip="$lo" count="$span" status=none; head -c 65536 "$image"; }
  window >"$work/before"
  bytes $((9 * 512)) 77 >"$work/data"
  run --disk="$disk" write B80 "$first" <"$work/data"
  [ "$status" -eq 1 ] && grep -qF "write protect" "$work/err" || fail "$image: write without --writable: exit $status"
  window | cmp -s - "$work/before" || fail "$image: a refused write changed it"
  run --disk="$disk" --writable write B80 "$first" <"$work/data"
  [ "$status" -eq 0 ] || fail "$image: write with --writable: exit $status: $(cat "$work/err")"
  # cmp -l counts bytes from 1: every changed byte lies in the range.
  window | cmp -l - "$work/before" | awk -v lo=$(((first - lo) * 512 + 1)) -v hi=$(((first - lo + 9) * 512)) \
    '$1 < lo || $1 > hi { bad = 1 } END { exit bad }' || fail "$image: the write changed bytes outside its range"
  dd if="$image" bs=512 skip="$first" count=9 status=none | cmp -s - "$work/data" || fail "$image: the write does not read back"
  # The image as it was, for the next checks.
  dd if="$work/before" of="$image" bs=512 seek="$lo" count="$span" conv=notrunc status=none
}

g2=$((2 * 1024 * 1024 * 2)) g4=$((4 * 1024 * 1024 * 2))
truncate -s 1474560 "$work/fd.img"
mark "$work/fd.img" 0 2880 1
truncate -s 64M "$work/hd.img"
mark "$work/hd.img" 0 131072 2
truncate -s 5G "$work/five.img"
mark "$work/five.img" 0 64 3
mark "$work/five.img" $((g2 - 32)) 64 4
mark "$work/five.img" $((g4 - 32)) 64 5
mark "$work/five.img" $((10485760 - 64)) 64 6
truncate -s 3T "$work/huge.img"
mark "$work/huge.img" 0 64 7
mark "$work/huge.img" $((0x7FFFFFFF - 64)) 64 8
mark "$work/huge.img" $((0x100000000)) 64 9  # sector 2^32: a wrapped read would give sector 0

# Random ranges of each size, from a fixed seed.
RANDOM=32
random_ranges() {  # sectors
  local i first count
  for i in 1 2 3 4 5; do
    first=$(((RANDOM * 32768 + RANDOM) % ($1 - 300)))
    count=$((RANDOM % 300 + 1))
    echo "$first $count"
  done
}

while read -r image sectors; do
  run --disk="$work/$image" describe B80
  grep -qx "sectors $sectors" "$work/out" || fail "$image: described as $(cat "$work/out" "$work/err")"
done <<'SIZES'
fd.img 2880
hd.img 131072
five.img 10485760
huge.img 2147483647
SIZES

mapfile -t fd_ranges < <(random_ranges 2880; echo "0 2880"; echo "2879 1")
check_reads "$work/fd.img" "$work/fd.img" "${fd_ranges[@]}"
mapfile -t hd_ranges < <(random_ranges 131072; echo "131000 72")
check_reads "$work/hd.img" "$work/hd.img" "${hd_ranges[@]}"
check_reads "$work/five.img" "$work/five.img" "0 64" "$((g2 - 32)) 64" "$((g4 - 32)) 64" "$((10485760 - 64)) 64"
check_reads "$work/huge.img" "$work/huge.img" "0 64" "$((0x7FFFFFFF - 64)) 64"

check_refused "$work/fd.img" fd.img 2880
check_refused "$work/five.img" five.img 10485760
check_refused "$work/huge.img" huge.img $((0x7FFFFFFF))
check_refused "$work/huge.img" huge.img $((0xFFFFFFFF))
run --disk="$work/huge.img" read B80 $((0x100000000)) 1
[ "$status" -eq 2 ] && [ ! -s "$work/out" ] || fail "huge.img: a sector number past 32 bits was taken: exit $status"

check_writes "$work/hd.img" "$work/hd.img" 1000
check_writes "$work/five.img" "$work/five.img" $((g4 + 5))
check_writes "$work/huge.img" "$work/huge.img" $((0x7FFFFFFF - 9))

# Devices: each disk a BIOS hard disk, in the order given.
run --disk="$work/fd.img" --disk="$work/five.img" enum
printf 'B80\t2880\t512\tHard disk 0x80\nB81\t10485760\t512\tHard disk 0x81\n' >"$work/want"
grep '^B' "$work/out" | cmp -s - "$work/want" || fail "enum: $(cat "$work/out" "$work/err")"
run --disk="$work/fd.img" read B81 0 1
[ "$status" -eq 2 ] && grep -qF "B81: no such device" "$work/err" || fail "an absent drive: exit $status: $(cat "$work/err")"

# The 1.44 MB image as a diskette drive (B0): its format's geometry, read through CHS.
printf 'diskette=%s\n' "$work/fd.img" >"$work/diskette"
run --machine="$work/diskette" describe B0
grep -qx "sectors 2880" "$work/out" && grep -qx "geometry 80/2/18" "$work/out" ||
  fail "B0: described as $(cat "$work/out" "$work/err")"
for range in "0 2880" "17 2" "35 37" "2879 1"; do
  read -r first count <<<"$range"
  run --machine="$work/diskette" read B0 "$first" "$count"
  [ "$status" -eq 0 ] || fail "B0: read $first $count: exit $status: $(cat "$work/err")"
  dd if="$work/fd.img" bs=512 skip="$first" count="$count" status=none | cmp -s - "$work/out" ||
    fail "B0: read $first $count differs from dd"
done
run --machine="$work/diskette" enum
grep -q "^B0	2880	512	Floppy disk 0x00\$" "$work/out" || fail "enum with a diskette: $(cat "$work/out")"

# A loop device over the 64 MiB image: the same reads, read-only unless --writable.
if [ "$(id -u)" -eq 0 ] && loop=$(losetup --find --show "$work/hd.img" 2>/dev/null); then
  loops+=("$loop")
  check_reads "$loop" "$work/hd.img" "${hd_ranges[@]}"
  check_writes "$loop" "$work/hd.img" 4000
else
  echo "diskprobe-bios: no loop device here; the block-device checks are skipped"
fi

[ "$failures" -eq 0 ] || exit 1
echo "diskprobe-bios: all checks passed"
