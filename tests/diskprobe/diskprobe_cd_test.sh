#!/usr/bin/env bash
# diskprobe on a CD drive of the virtual PC (--cdrom=), through the CD-ROM driver's letter (DD)
# and through packet commands (A0): the track table equal to what xorriso -toc reports, the
# primary descriptor at sector 16, reads equal to dd's, writes refused; for a disc of 4 MiB and more and for one below.
# Raw sectors through packet commands (readraw A0) carry the sync, the header with their
# address, the user data, the EDC and the P and Q parity, as a checker written from ECMA-130
# recomputes them.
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

mkdir -p "$work/big" "$work/small"
head -c 6000000 /dev/urandom >"$work/big/a file with a long name.bin"
echo small >"$work/small/read me first.txt"
xorriso -as mkisofs -J -V BIGVOL -o "$work/big.iso" "$work/big" >/dev/null 2>&1
xorriso -as mkisofs -J -V TESTVOL -o "$work/small.iso" "$work/small" >/dev/null 2>&1

for iso in big small; do
  image=$work/$iso.iso
  sectors=$(($(stat -c %s "$image") / 2048))
  # xorriso: "ISO session : 1 , START , SIZEs , LABEL"
  read -r start size < <(xorriso -indev "$image" -toc 2>/dev/null |
    sed -n 's/^ISO session *: *1 *, *\([0-9]*\) *, *\([0-9]*\)s.*/\1 \2/p')
  [ "$size" = "$sectors" ] || fail "$iso: xorriso says $size sectors, the image has $sectors"
  printf 'track 1 %s\nlead-out %s\n' "$start" "$((start + size))" >"$work/want"
  [ "$(dd if="$image" bs=2048 skip=16 count=1 status=none | cut -c2-6 | head -c5)" = CD001 ] ||
    fail "$iso: no CD001 at sector 16"
  for spec in DD A0; do
    run --cdrom="$image" toc "$spec"
    cmp -s "$work/out" "$work/want" || fail "$iso $spec: toc $(cat "$work/out" "$work/err")"
    run --cdrom="$image" read "$spec" 16 1
    [ "$(cut -c2-6 <"$work/out" | head -c5)" = CD001 ] || fail "$iso $spec: sector 16 is no descriptor"
    for range in "0 $sectors" "$((sectors - 7)) 7" "17 40"; do
      read -r first count <<<"$range"
      run --cdrom="$image" read "$spec" "$first" "$count"
      dd if="$image" bs=2048 skip="$first" count="$count" status=none | cmp -s - "$work/out" ||
        fail "$iso $spec: read $first $count differs from dd: $(cat "$work/err")"
    done
    # Past the disc: the drive's error (the packet drive's size is a CD's largest, so the
    # drive itself refuses).
    run --cdrom="$image" read "$spec" "$sectors" 1
    [ "$status" -eq 1 ] || fail "$iso $spec: a read past the end: exit $status"
    head -c 2048 /dev/zero >"$work/data"
    run --cdrom="$image" --writable write "$spec" 20 <"$work/data"
    [ "$status" -eq 1 ] || fail "$iso $spec: a write was taken"
  done
  dd if="$image" bs=2048 skip=20 count=1 status=none | cmp -s - "$work/data" && fail "$iso: the disc was written"
done

image=$work/big.iso
sectors=$(($(stat -c %s "$image") / 2048))
# The system area (zeros), the descriptors, the file's data and the disc's last sectors.
for range in "0 20" "20 30" "$((sectors - 30)) 30"; do
  read -r first count <<<"$range"
  run --cdrom="$image" readraw A0 "$first" "$count"
  [ "$status" -eq 0 ] || fail "readraw $first $count: exit $status $(cat "$work/err")"
  [ "$(stat -c %s "$work/out")" -eq $((count * 2352)) ] || fail "readraw $first $count: $(stat -c %s "$work/out") bytes"
  python3 "$checker" "$work/out" "$image" "$first" >"$work/check" ||
    fail "readraw $first $count: $(head -5 "$work/check")"
done
# The checker itself sees one byte of the data or of the parity changed.
run --cdrom="$image" readraw A0 16 1
for offset in 100 2300; do
  cp "$work/out" "$work/bad"
  byte=$(od -An -tu1 -j "$offset" -N1 "$work/out")
  printf "\\x$(printf %02x $((byte ^ 0xFF)))" | dd of="$work/bad" bs=1 seek="$offset" conv=notrunc status=none
  python3 "$checker" "$work/bad" "$image" 16 >/dev/null && fail "the checker took a changed byte at $offset"
done
# Only the packet drive gives raw sectors; the CD-ROM driver's letter is refused.
run --cdrom="$image" readraw DD 16 1
[ "$status" -eq 2 ] && grep -q "ATAPI" "$work/err" || fail "readraw DD: exit $status $(cat "$work/err")"

run --cdrom="$work/small.iso" enum
grep -q "^DD	$(($(stat -c %s "$work/small.iso") / 2048))	2048	" "$work/out" || fail "enum: $(cat "$work/out")"
grep -q "^A00	1073741824	2048	Primary Master" "$work/out" || fail "enum: $(cat "$work/out")"

[ "$failures" -eq 0 ] || exit 1
echo "diskprobe-cd: all checks passed"
