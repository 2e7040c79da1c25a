#!/usr/bin/env bash
# diskprobe through the ATA channels of the virtual PC (A0, the first --disk=, as the primary
# master): reads equal to dd's at random ranges, past 128 GiB (the 28-bit reach) with 48-bit
# commands up to the disk layer's 2^31 - 1 sectors; sectors past those refused, never wrapped; writes that change exactly their range with
# --writable and nothing without it; each fault kind of a disk's plan as the error the drive's
# registers give, the other sectors intact; the positions `enum` lists.
set -u
probe=$(realpath "$1")
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

bytes() {  # count seed
  openssl enc -aes-128-ctr -nosalt -K "$(printf '%032x' "$2")" -iv 0 </dev/zero 2>/dev/null | head -c "$1"
}

run() {  # args...: stdout to $work/out, stderr to $work/err, the status in $status
  timeout 120 "$probe" --clock=virtual "$@" >"$work/out" 2>"$work/err"
  status=$?
}

mark() {  # image sector count seed
  bytes $(($3 * 512)) "$4" | dd of="$1" bs=512 seek="$2" conv=notrunc status=none
}

check_read() {  # image first count [host options...]
  local image=$1 first=$2 count=$3
  shift 3
  run --disk="$image" "$@" read A0 "$first" "$count"
  [ "$status" -eq 0 ] || fail "$image: read $first $count: exit $status: $(cat "$work/err")"
  dd if="$image" bs=512 skip="$first" count="$count" status=none | cmp -s - "$work/out" ||
    fail "$image: read $first $count differs from dd"
}

g128=$((128 * 1024 * 1024 * 2)) top=$((0x7FFFFFFF))
truncate -s 64M "$work/hd.img"
mark "$work/hd.img" 0 131072 1
truncate -s 5G "$work/five.img"
mark "$work/five.img" 0 64 2
mark "$work/five.img" $((4 * 1024 * 1024 * 2 - 32)) 64 3
mark "$work/five.img" $((10485760 - 64)) 64 4
truncate -s 3T "$work/huge.img"
mark "$work/huge.img" 0 64 5
mark "$work/huge.img" $((g128 - 32)) 64 6  # around the 28-bit reach
mark "$work/huge.img" $((top - 64)) 64 7

while read -r image sectors; do
  run --disk="$work/$image" describe A0
  grep -qx "sectors $sectors" "$work/out" || fail "$image: described as $(cat "$work/out" "$work/err")"
done <<'SIZES'
hd.img 131072
five.img 10485760
huge.img 2147483647
SIZES

RANDOM=33
for i in 1 2 3 4 5; do
  check_read "$work/hd.img" $(((RANDOM * 32768 + RANDOM) % 130000)) $((RANDOM % 700 + 1))
done
check_read "$work/hd.img" 131000 72
check_read "$work/five.img" 0 64
check_read "$work/five.img" $((4 * 1024 * 1024 * 2 - 32)) 64
check_read "$work/five.img" $((10485760 - 64)) 64
check_read "$work/huge.img" $((g128 - 32)) 64
check_read "$work/huge.img" $((top - 64)) 64

# Past the end, and past what a 32-bit sector number reaches: refused, and nothing read.
for refused in "five.img 10485760" "huge.img $top" "huge.img $((0xFFFFFFFF))"; do
  read -r image first <<<"$refused"
  run --disk="$work/$image" read A0 "$first" 1
  [ "$status" -ne 0 ] && [ ! -s "$work/out" ] || fail "$image: read at $first: exit $status"
done

# Writes: refused without --writable, exactly their range with it.
for target in "hd.img 1000" "five.img 9000000" "huge.img $((g128 - 4))" "huge.img $((top - 20))"; do
  read -r image first <<<"$target"
  img=$work/$image lo=$((first - 64))
  window() { dd if="$img" bs=512 skip="$lo" count=137 status=none; head -c 65536 "$img"; }
  window >"$work/before"
  bytes $((9 * 512)) 77 >"$work/data"
  run --disk="$img" write A0 "$first" <"$work/data"
  [ "$status" -eq 1 ] && grep -qF "write protect" "$work/err" || fail "$image: write without --writable: exit $status"
  window | cmp -s - "$work/before" || fail "$image: a refused write changed it"
  run --disk="$img" --writable write A0 "$first" <"$work/data"
  [ "$status" -eq 0 ] || fail "$image: write with --writable: exit $status: $(cat "$work/err")"
  window | cmp -l - "$work/before" | awk -v lo=$((64 * 512 + 1)) -v hi=$(((64 + 9) * 512)) \
    '$1 < lo || $1 > hi { bad = 1 } END { exit bad }' || fail "$image: the write changed bytes outside its range"
  dd if="$img" bs=512 skip="$first" count=9 status=none | cmp -s - "$work/data" || fail "$image: the write does not read back"
done

# Each fault kind at sector 300: the drive's error as the disk layer words it, sector 299 intact.
while IFS='|' read -r op kind want; do
  printf 'disk=%s\nwritable=true\ndiskfault=0:%s:300:%s\n' "$work/hd.img" "$op" "$kind" >"$work/machine"
  if [ "$op" = write ]; then
    bytes 512 9 >"$work/data"
    run --machine="$work/machine" write A0 300 <"$work/data"
  else
    run --machine="$work/machine" read A0 300 1
  fi
  [ "$status" -eq 1 ] && grep -qF "$want" "$work/err" || fail "$kind: exit $status: $(cat "$work/err")"
  check_read "$work/hd.img" 299 1 --machine="$work/machine"
done <<'KINDS'
read|unreadable|CRC
read|notfound|not found
write|writeprotect|write protect
read|notready|not ready
read|timeout|time
read|mediachange|door
read|devicefault|ontroller
read|aborted|command
KINDS

# Positions: each disk at the next one, nothing else.
run --disk="$work/hd.img" --disk="$work/five.img" enum
printf 'A00\t131072\t512\tPrimary Master\nA01\t10485760\t512\tPrimary Slave\n' >"$work/want"
grep '^A' "$work/out" | cmp -s - "$work/want" || fail "enum: $(cat "$work/out" "$work/err")"
run --disk="$work/hd.img" read A2 0 1
[ "$status" -eq 2 ] && grep -qF "A2: no such device" "$work/err" || fail "an absent position: exit $status: $(cat "$work/err")"

[ "$failures" -eq 0 ] || exit 1
echo "diskprobe-ata: all checks passed"
