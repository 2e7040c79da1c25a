#!/usr/bin/env bash
# diskprobe through the DOS drives of the virtual PC: the volumes of a --disk= image become
# drive letters as under DOS (C: is the host's root, so they start at D:). Their sectors read
# equal to dd of the partition, their parameters equal what minfo says of the volume, with the
# FAT32 calls of the long-name DOS and with plain DOS; writes need --writable and change
# exactly their range.
set -u
probe=$(realpath "$1")
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

run() {  # args...: stdout to $work/out, stderr to $work/err, the status in $status
  timeout 120 "$probe" "$@" >"$work/out" 2>"$work/err"
  status=$?
}

for tool in sfdisk mkfs.fat minfo; do
  command -v "$tool" >/dev/null || { echo "diskprobe-dos: no $tool, skipped"; exit 0; }
done

# A 64 MiB disk: a 20 MiB FAT16 partition at 2048 and a FAT32 one after it; and a floppy.
truncate -s 64M "$work/hd.img"
printf 'start=2048, size=40960, type=6\nstart=43008, type=c\n' | sfdisk -q "$work/hd.img" || fail "sfdisk"
mkfs.fat -F 16 --offset 2048 "$work/hd.img" 20480 >/dev/null 2>&1 || fail "mkfs.fat FAT16"
mkfs.fat -F 32 --offset 43008 "$work/hd.img" 44032 >/dev/null 2>&1 || fail "mkfs.fat FAT32"
mkfs.fat -C "$work/fd.img" 1440 >/dev/null 2>&1 || fail "mkfs.fat floppy"
# Data in the volumes, so that a read from the wrong place shows.
openssl enc -aes-128-ctr -nosalt -K 00000000000000000000000000000001 -iv 0 </dev/zero 2>/dev/null |
  head -c $((2000 * 512)) | dd of="$work/hd.img" bs=512 seek=$((2048 + 30000)) conv=notrunc status=none

# minfo's numbers of the volume at Offset (bytes) of Image.
minfo_of() {  # image offset
  minfo -i "$1@@$2" :: 2>/dev/null | awk -F': *' '
    /^sector size/ { split($2, a, " "); size = a[1] }
    /^heads/ { heads = $2 } /^sectors per track/ { spt = $2 }
    /^small size/ { split($2, a, " "); small = a[1] } /^big size/ { split($2, a, " "); big = a[1] }
    END { print (small > 0 ? small : big), size, heads, spt }'
}

for lfn in 1 0; do
  printf 'lfn=%s\n' "$lfn" >"$work/machine"
  opts=(--machine="$work/machine" --disk="$work/hd.img" --disk="$work/fd.img")
  run "${opts[@]}" enum
  # D: and E: the partitions, F: the floppy; plain DOS has no FAT32 calls, so no E: there.
  want="DD 40960 512 Logical disk D:
DE 88064 512 Logical disk E:
DF 2880 512 Logical disk F:"
  [ "$lfn" = 0 ] && want=$(grep -v '^DE' <<<"$want")
  got=$(grep '^D' "$work/out" | tr '\t' ' ')
  [ "$got" = "$want" ] || fail "lfn=$lfn: enum gave: $got $(cat "$work/err")"

  while read -r letter offset; do
    [ "$lfn" = 0 ] && [ "$letter" = DE ] && continue
    read -r total size heads spt < <(minfo_of "$work/${offset%:*}" "${offset#*:}")
    run "${opts[@]}" describe "$letter"
    grep -qx "sectors $total" "$work/out" && grep -qx "sector-size $size" "$work/out" &&
      grep -q "^geometry [0-9]*/$heads/$spt\$" "$work/out" ||
      fail "lfn=$lfn $letter: $(tr '\n' ' ' <"$work/out") $(cat "$work/err"), minfo: $total $size $heads $spt"
  done <<'VOLUMES'
DD hd.img:1048576
DE hd.img:22020096
DF fd.img:0
VOLUMES

  while read -r letter first count start; do
    [ "$lfn" = 0 ] && [ "$letter" = DE ] && continue
    image=$work/hd.img
    [ "$letter" = DF ] && image=$work/fd.img
    run "${opts[@]}" read "$letter" "$first" "$count"
    [ "$status" -eq 0 ] || fail "lfn=$lfn: read $letter $first $count: exit $status: $(cat "$work/err")"
    dd if="$image" bs=512 skip=$((start + first)) count="$count" status=none | cmp -s - "$work/out" ||
      fail "lfn=$lfn: read $letter $first $count differs from dd"
  done <<'RANGES'
DD 0 64 2048
DD 29990 300 2048
DD 40900 60 2048
DE 0 40 43008
DE 88000 64 43008
DF 0 2880 0
RANGES

  # Past the end of the drive: refused, not read from the next partition.
  run "${opts[@]}" read DD 40960 1
  [ "$status" -eq 1 ] && [ ! -s "$work/out" ] || fail "lfn=$lfn: a read past D: gave: exit $status"

  # Writes: refused without --writable, exactly their range with it.
  cp "$work/hd.img" "$work/before.img"
  head -c $((5 * 512)) /dev/urandom >"$work/data"
  run "${opts[@]}" write DD 100 <"$work/data"
  [ "$status" -eq 1 ] && grep -qiF "write" "$work/err" || fail "lfn=$lfn: a write without --writable: exit $status"
  cmp -s "$work/hd.img" "$work/before.img" || fail "lfn=$lfn: a refused write changed the image"
  run "${opts[@]}" --writable write DD 100 <"$work/data"
  [ "$status" -eq 0 ] || fail "lfn=$lfn: write: exit $status: $(cat "$work/err")"
  cmp -l "$work/hd.img" "$work/before.img" | awk -v lo=$(((2048 + 100) * 512 + 1)) -v hi=$(((2048 + 105) * 512)) \
    '$1 < lo || $1 > hi { bad = 1 } END { exit bad }' || fail "lfn=$lfn: the write changed bytes outside its range"
  dd if="$work/hd.img" bs=512 skip=$((2048 + 100)) count=5 status=none | cmp -s - "$work/data" ||
    fail "lfn=$lfn: the write does not read back"
  cp "$work/before.img" "$work/hd.img"
done

[ "$failures" -eq 0 ] || exit 1
echo "diskprobe-dos: all checks passed"
