#!/bin/bash
# The table changes of partprobe (the Partitions dialog's routines) against sfdisk, mmls, cmp,
# fsck.fat and ntfsfix on the track-aligned fixtures:
#   - activating the deleted NTFS logical of dos-del6.img gives dos.img's partitions back;
#   - removing an entry changes only the bytes of the one table sector that held it;
#   - a saved configuration holds the table bytes under its check, and restoring it gives the
#     disk its tables back byte for byte; a file that is no configuration is refused;
#   - a refused change is one line on standard error, a non-zero status and no write.
# Skips (77) without the reference tools or the fixtures.
set -euo pipefail
probe=$1
fixtures=$2
for tool in sfdisk mmls cmp fsck.fat ntfsfix python3; do
  command -v "$tool" >/dev/null || { echo "$tool missing"; exit 77; }
done
[ -f "$fixtures/dos.img" ] && [ -f "$fixtures/dos-del6.img" ] || { echo "fixtures missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The data partitions of sfdisk -d as "start size type".
partitions() { sfdisk -d "$1" | sed -n 's/.*start= *\([0-9]*\), size= *\([0-9]*\), type=\([0-9a-f]*\).*/\1 \2 \3/p'; }
# The sectors whose bytes differ between two images.
changed_sectors() { cmp -l "$1" "$2" | awk '{ print int(($1 - 1) / 512) }' | sort -nu | tr '\n' ' ' || true; }
# A volume of an image copied out, for the file-system checks.
extract() { dd if="$1" of="$2" bs=512 skip="$3" count="$4" status=none; }

# --- activating the deleted logical --------------------------------------------------------
cp --sparse=always "$fixtures/dos-del6.img" "$work/del6.img"
"$probe" "$work/del6.img" activate 112518 || fail "activate failed"
[ "$(partitions "$work/del6.img")" = "$(partitions "$fixtures/dos.img")" ] ||
  fail "activated partitions differ from dos.img: $(partitions "$work/del6.img" | tr '\n' ';')"
mmls "$work/del6.img" | grep -q 'Meta *0000112455 *0000112455 *0000000001 *Extended Table (#2)' ||
  fail "mmls shows no second extended table at 112455"
mmls "$work/del6.img" | grep -q '002:000 *0000112518 *0000176714 *0000064197 *NTFS' || fail "mmls misses the NTFS logical"
[ "$(changed_sectors "$fixtures/dos-del6.img" "$work/del6.img")" = "32130 112455 " ] ||
  fail "activate wrote other sectors: $(changed_sectors "$fixtures/dos-del6.img" "$work/del6.img")"
extract "$work/del6.img" "$work/fat16" 63 32067
extract "$work/del6.img" "$work/fat32" 32193 80262
extract "$work/del6.img" "$work/ntfs" 112518 64197
fsck.fat -n "$work/fat16" >/dev/null || fail "fsck.fat rejects the FAT16 volume"
fsck.fat -n "$work/fat32" >/dev/null || fail "fsck.fat rejects the FAT32 volume"
ntfsfix -n "$work/ntfs" >/dev/null || fail "ntfsfix rejects the NTFS volume"
rm -f "$work/fat16" "$work/fat32" "$work/ntfs"
# The volume is a partition now: there is nothing left to activate.
if "$probe" "$work/del6.img" activate 112518 2>"$work/err"; then fail "a listed volume was activated again"; fi
[ "$(wc -l <"$work/err")" -eq 1 ] || fail "expected one error line: $(cat "$work/err")"

# --- removing entries ----------------------------------------------------------------------
# start removed, the sector that may change, the partitions left
while read -r start sector left; do
  cp --sparse=always "$fixtures/dos.img" "$work/rm.img"
  "$probe" "$work/rm.img" remove "$start" || fail "remove $start failed"
  [ "$(changed_sectors "$fixtures/dos.img" "$work/rm.img")" = "$sector " ] ||
    fail "remove $start changed sectors $(changed_sectors "$fixtures/dos.img" "$work/rm.img")"
  [ "$(partitions "$work/rm.img" | awk '{ print $1 }' | tr '\n' ',')" = "$left" ] ||
    fail "remove $start leaves $(partitions "$work/rm.img" | tr '\n' ';')"
done <<'CASES'
63 0 32130,32193,112518,
32193 32130 63,32130,112518,
112518 32130 63,32130,32193,
32130 0 63,
CASES
# The first record takes the NTFS entry over, relative to itself.
cp --sparse=always "$fixtures/dos.img" "$work/rm.img"
"$probe" "$work/rm.img" remove 32193
python3 - "$work/rm.img" <<'PY' || fail "the first record does not hold the NTFS entry at 80388"
import struct, sys
with open(sys.argv[1], "rb") as f:
    f.seek(32130 * 512 + 446)
    e = f.read(16)
sys.exit(0 if e[4] == 7 and struct.unpack_from("<II", e, 8) == (112518 - 32130, 64197) else 1)
PY

# --- saving and restoring ------------------------------------------------------------------
cp --sparse=always "$fixtures/dos.img" "$work/disk.img"
"$probe" "$work/disk.img" save "$work/ptables.dat" || fail "save failed"
python3 - "$work/ptables.dat" "$work/disk.img" <<'PY' || fail "the saved file does not hold the tables"
import struct, sys
data = open(sys.argv[1], "rb").read()
n, check = struct.unpack_from("<II", data, 32)
assert data[:32] == bytes(32) and len(data) == 40 + 68 * n, "header"
words = struct.unpack_from("<%dI" % (17 * n), data, 40)
assert (n + check + sum(words)) % 2**32 == 0, "check"
disk = open(sys.argv[2], "rb")
sectors = []
for i in range(n):
    sector, = struct.unpack_from("<I", data, 40 + 68 * i)
    disk.seek(sector * 512 + 446)
    assert disk.read(64) == data[44 + 68 * i:40 + 68 * (i + 1)], "record %d" % i
    sectors.append(sector)
assert sectors == [0, 32130, 112517], sectors
PY
"$probe" "$work/disk.img" remove 112518
"$probe" "$work/disk.img" remove 63
"$probe" "$work/disk.img" restore "$work/ptables.dat" || fail "restore failed"
cmp -s "$fixtures/dos.img" "$work/disk.img" || fail "restore does not give the tables back: $(changed_sectors "$fixtures/dos.img" "$work/disk.img")"

# Files that are no configuration are refused and change nothing; trailing bytes are allowed.
python3 - "$work/ptables.dat" "$work" <<'PY'
import sys
data = bytearray(open(sys.argv[1], "rb").read())
open(sys.argv[2] + "/trailing.dat", "wb").write(data + b"more")
bad = bytearray(data); bad[5] = 1
open(sys.argv[2] + "/header.dat", "wb").write(bad)
bad = bytearray(data); bad[40 + 68 + 4 + 8] ^= 1
open(sys.argv[2] + "/check.dat", "wb").write(bad)
open(sys.argv[2] + "/short.dat", "wb").write(data[:-1])
PY
for bad in header check short missing; do
  cp --sparse=always "$fixtures/dos-del6.img" "$work/r.img"
  if "$probe" "$work/r.img" restore "$work/$bad.dat" 2>"$work/err"; then fail "$bad.dat was restored"; fi
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$bad.dat: expected one error line: $(cat "$work/err")"
  cmp -s "$fixtures/dos-del6.img" "$work/r.img" || fail "$bad.dat changed the image"
done
cp --sparse=always "$fixtures/dos-del6.img" "$work/r.img"
"$probe" "$work/r.img" restore "$work/trailing.dat" || fail "a file with trailing bytes was refused"
[ "$(partitions "$work/r.img")" = "$(partitions "$fixtures/dos.img")" ] || fail "restoring onto dos-del6.img"

# --- refusals ------------------------------------------------------------------------------
for args in "activate 63" "activate 5000" "remove 5000" "remove 0"; do
  cp --sparse=always "$fixtures/dos.img" "$work/x.img"
  # shellcheck disable=SC2086
  if "$probe" "$work/x.img" $args 2>"$work/err"; then fail "$args succeeded"; fi
  [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$args: expected one error line: $(cat "$work/err")"
  cmp -s "$fixtures/dos.img" "$work/x.img" || fail "$args changed the image"
done

[ "$failures" -eq 0 ] || exit 1
echo "partprobe's table changes agree with the reference tools"
