#!/usr/bin/env bash
# diskprobe's search and find against grep and The Sleuth Kit: every occurrence grep -boa finds
# in a raw image (with and without case, as hex bytes, as 16-bit text, from a sector on), and the
# partition tables, MFT records and folder sectors of fixture images where mmls, istat and fls
# put them, and nothing else. No run changes an image.
set -u
probe=$(realpath "$1")
fixtures=$(realpath "$2")  # the folder the fixture builder filled
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0
export LC_ALL=C

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# diskprobe search's hits as byte offsets, one a line.
search_offsets() {  # image args...
  timeout 60 "$probe" search "$@" | awk -F'\t' '{ printf "%d\n", $1 * 512 + $2 }'
}

# 1. A raw image of pseudo-random bytes with the word planted at sector starts and ends, at a
#    last byte, at byte 0, in mixed case and as 16-bit text at an odd offset.
python3 - "$work/raw.img" <<'PY'
import random, sys
random.seed(7)
data = bytearray(random.getrandbits(8) for _ in range(600 * 512))
for at in (0, 5, 508, 512, 4095, 4096 * 2 - 3, 32768 - 2, 65536 + 511, 600 * 512 - 6):
    data[at:at + 6] = b"Needle"
data[9000:9006] = b"NEEDLE"
data[20001:20013] = "needle".encode("utf-16-le")
data[30000:30012] = "NeEdLe".encode("utf-16-le")
open(sys.argv[1], "wb").write(data)
PY
sum_before=$(md5sum <"$work/raw.img")
check_search() {  # what grep-pattern grep-options -- probe-args...
  local what=$1 pattern=$2 options=$3
  shift 4
  grep $options -boaP "$pattern" "$work/raw.img" | cut -d: -f1 >"$work/want"
  search_offsets "$work/raw.img" "$@" >"$work/got"
  [ -s "$work/want" ] || fail "$what: grep found nothing"
  diff -q "$work/want" "$work/got" >/dev/null || fail "$what: $(diff "$work/want" "$work/got" | head -5 | tr '\n' ' ')"
}
check_search "case-sensitive" 'Needle' '' -- Needle --case
check_search "without case" 'needle' '-i' -- needle
check_search "hex bytes" 'Needle' '' -- "4e 65 65 64 6c 65" --hex --case
check_search "16-bit text without case" 'n\x00e\x00e\x00d\x00l\x00e\x00' '-i' -- needle --unicode
# From sector 1 the cursor stands at byte 512: a hit there is not reported, the next one is.
first=$(search_offsets "$work/raw.img" Needle --case --from 1 | head -1)
[ "$first" = 4095 ] || fail "from sector 1: first hit at $first, not 4095"
# A fixed offset: the word at byte 5 is found, none of the others; an offset that leaves no
# room for the pattern inside the sector is refused.
got=$(search_offsets "$work/raw.img" Needle --case --offset 5 | tr '\n' ' ')
[ "$got" = "5 " ] || fail "offset 5: $got"
timeout 60 "$probe" search "$work/raw.img" Needle --offset 507 >"$work/out" 2>"$work/err"
[ $? -eq 2 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "offset 507 is not refused as one error line"
[ "$(md5sum <"$work/raw.img")" = "$sum_before" ] || fail "the searches changed the image"

# 2. The special sectors of fixture images against the reference tools.
for image in twoext.img ntfs-empty.img fat16.img; do cp "$fixtures/$image" "$work/" || fail "no fixture $image"; done
timeout 60 "$probe" find "$work/twoext.img" partition-table >"$work/got"
mmls "$work/twoext.img" | awk '/Extended Table/ { print $3 + 0 }' | sort -nu >"$work/want"
diff -q "$work/want" "$work/got" >/dev/null || fail "partition tables: $(paste -sd' ' "$work/got") not $(paste -sd' ' "$work/want")"

# Every record of $MFT and $MFTMirr that was ever written (it starts "FILE"), at the sectors
# istat lists: two sectors a record.
: >"$work/want"
for inode in 0 1; do
  istat -f ntfs "$work/ntfs-empty.img" "$inode" | awk '/^Type: \$DATA/ { on = 1; next } /^Type:/ { on = 0 } on' |
    tr ' ' '\n' | grep -E '^[0-9]+$' | while read -r cluster; do
      for s in 0 2 4 6; do
        sector=$((cluster * 8 + s))
        [ "$(dd if="$work/ntfs-empty.img" bs=512 skip="$sector" count=1 2>/dev/null | head -c 4 | tr -d '\0')" = FILE ] && echo "$sector"
      done
    done >>"$work/want"
done
sort -n "$work/want" -o "$work/want"
timeout 60 "$probe" find "$work/ntfs-empty.img" mft-record >"$work/got"
[ "$(wc -l <"$work/want")" -gt 16 ] || fail "istat gave too few MFT records"
diff -q "$work/want" "$work/got" >/dev/null || fail "MFT records: $(diff "$work/want" "$work/got" | head -5 | tr '\n' ' ')"

# Folder sectors: each one found lies in the root folder or a folder's clusters (istat), and
# every folder's first sector is found.
fsstat "$work/fat16.img" >"$work/fsstat"
root=$(awk '/Root Directory:/ { print $4 }' "$work/fsstat")
: >"$work/folders"
fls -r -D -p "$work/fat16.img" | grep '^d/d' | sed -E 's/^[^ ]+ (\* )?([0-9]+):.*/\2/' | while read -r inode; do
  istat "$work/fat16.img" "$inode" | awk '/^Sectors:/ { on = 1; next } on' | tr ' ' '\n' | grep -E '^[0-9]+$'
done >"$work/folders"
seq "$root" $((root + 31)) >>"$work/folders"
timeout 60 "$probe" find "$work/fat16.img" fat-folder >"$work/got"
[ -s "$work/got" ] || fail "no folder sector found"
while read -r sector; do
  grep -qx "$sector" "$work/folders" || fail "folder sector $sector is no folder's"
done <"$work/got"
grep -qx "$root" "$work/got" || fail "the root folder's sector $root is not found"
fls -r -D -p "$work/fat16.img" | grep '^d/d' | sed -E 's/^[^ ]+ (\* )?([0-9]+):.*/\2/' | while read -r inode; do
  first=$(istat "$work/fat16.img" "$inode" | awk '/^Sectors:/ { getline; print $1; exit }')
  grep -qx "$first" "$work/got" || echo "FAIL: folder $inode's first sector $first is not found" >&2
done 2>&1 | grep -q FAIL && fail "a folder's first sector was not found"

# 3. Errors: one line on standard error and a non-zero exit.
timeout 60 "$probe" find "$work/fat16.img" no-such-kind >"$work/out" 2>"$work/err"
[ $? -ne 0 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "an unknown kind is not one error line"

[ "$failures" -eq 0 ] && echo "diskprobe search and find: all checks passed"
exit $((failures > 0))
