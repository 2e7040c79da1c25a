#!/usr/bin/env bash
# Raw CD sectors through packet commands (readraw A0): every 2352-byte sector of an xorriso
# image carries the sync, the header with its address, the image's user data, the EDC and the
# P and Q parity, as an independent checker written from ECMA-130 recomputes them.
set -u
probe=$(realpath "$1")
checker=$(dirname "$(realpath "$0")")/cd_raw_check.py
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

run() {  # args...: stdout to $work/out, stderr to $work/err, the status in $status
  timeout 120 "$probe" --clock=virtual "$@" >"$work/out" 2>"$work/err"
  status=$?
}

mkdir -p "$work/tree"
head -c 300000 /dev/urandom >"$work/tree/noise.bin"
xorriso -as mkisofs -J -V RAWVOL -o "$work/disc.iso" "$work/tree" >/dev/null 2>&1
sectors=$(($(stat -c %s "$work/disc.iso") / 2048))

# The system area (zeros), the descriptors, the file's data and the disc's last sectors.
for range in "0 20" "$((sectors - 40)) 40"; do
  read -r first count <<<"$range"
  run --cdrom="$work/disc.iso" readraw A0 "$first" "$count"
  [ "$status" -eq 0 ] || fail "readraw $first $count: exit $status $(cat "$work/err")"
  [ "$(stat -c %s "$work/out")" -eq $((count * 2352)) ] || fail "readraw $first $count: $(stat -c %s "$work/out") bytes"
  python3 "$checker" "$work/out" "$work/disc.iso" "$first" >"$work/check" ||
    fail "readraw $first $count: $(head -5 "$work/check")"
done

# The checker itself sees a fault in one byte of the data or of the parity.
run --cdrom="$work/disc.iso" readraw A0 16 1
for offset in 100 2300; do
  cp "$work/out" "$work/bad"
  printf '\x55' | dd of="$work/bad" bs=1 seek="$offset" conv=notrunc status=none
  python3 "$checker" "$work/bad" "$work/disc.iso" 16 >/dev/null && fail "the checker took a changed byte $offset"
done

# Only the packet drive gives raw sectors; the CD-ROM driver's letter refuses.
run --cdrom="$work/disc.iso" readraw DD 16 1
[ "$status" -eq 2 ] && grep -q "ATAPI" "$work/err" || fail "readraw DD: exit $status $(cat "$work/err")"

[ "$failures" -eq 0 ] || exit 1
echo "diskprobe-rawcd: all checks passed"
