#!/usr/bin/env bash
# Seeds of a fuzz target, cut out of the fixture volumes:
#
#     fuzz/seeds.sh TARGET FIXTURES OUTDIR [REPLAY]
#
# fat_volume, fat_params: the part of each FAT volume that holds its boot sector, FATs, root and
# first clusters. ntfs_*: records, runlists, attribute lists, index blocks, compressed units or the
# volume start of each NTFS volume of FIXTURES, and of a small volume made here with mkntfs
# (exits 77 without it). partition, dos_drives and boot_views: the tables and boot sectors of
# every image. saved_tables: the saved configuration of every partitioned image. cd_toc: track
# tables of a disc made with xorriso and of three tracks. With REPLAY
# (the replay program of the target), the seeds are run through it as well.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
target=$1 fixtures=$2 out=$3 replay=${4:-}
rm -rf "$out"
mkdir -p "$out"

fat_seeds() {
  while read -r name offset; do
    python3 - "$fixtures/$name" "$offset" "$out/${name%.img}@$offset" <<'PY'
import struct, sys
path, offset, target = sys.argv[1], int(sys.argv[2]) * 512, sys.argv[3]
with open(path, "rb") as f:
    f.seek(offset)
    boot = f.read(512)
    bps, spc, reserved, fats, root_entries, _, _, spf16 = struct.unpack_from("<HBHBHHBH", boot, 11)
    spf = spf16 or struct.unpack_from("<I", boot, 36)[0]
    data = reserved + fats * spf + (root_entries * 32 + bps - 1) // bps
    size = min(data * bps + 160 * spc * bps, 4 << 20)
    f.seek(offset)
    seed = f.read(size)
with open(target, "wb") as f:
    f.write(seed)
PY
  done < <(cat "$fixtures/fat-volumes.list"; printf 'lost-dos.img 63\nlost-dos.img 32193\nwiped.img 2048\nwiped.img 47104\n')
}

# A volume small enough to be a whole-volume seed, with two files.
make_small_volume() {
  local dir=$1
  truncate -s 1400K "$dir/small.img"
  mkntfs -F -q -Q -s 512 -c 512 -L Small "$dir/small.img" >/dev/null 2>&1
  python3 - "$dir" <<'PY'
import sys
d = sys.argv[1]
open(f"{d}/text", "w").write("".join(f"line {i} of a text\n" for i in range(3000)))
open(f"{d}/zeros", "wb").write(bytes(20000))
PY
  for f in text zeros; do ntfscp "$dir/small.img" "$dir/$f" "$f" >/dev/null; done
}

# partition: each fixture image as a sparse disk (the sector count, an option byte, then the
# sector number and bytes of every signed sector: tables, boot sectors and their copies).
partition_seeds() {
  for image in "$fixtures"/*.img; do
    python3 - "$image" "$out/$(basename "${image%.img}")" <<'PY'
import os, struct, sys
path, target = sys.argv[1], sys.argv[2]
records = []
with open(path, "rb") as f:
    data = 0
    while len(records) < 2000:
        try:  # holes of sparse images are skipped
            data = os.lseek(f.fileno(), data, os.SEEK_DATA) // 512 * 512
        except OSError:
            break
        f.seek(data)
        chunk = f.read(1 << 20)
        if not chunk:
            break
        at = chunk.find(b"\x55\xaa", 510)
        while at >= 0:
            if at % 512 == 510:
                records.append(struct.pack("<I", (data + at) // 512) + chunk[at - 510:at + 2])
            at = chunk.find(b"\x55\xaa", at + 1)
        data += len(chunk)
if records:
    with open(target, "wb") as f:
        f.write(struct.pack("<IB", os.path.getsize(path) // 512, 0) + b"".join(records))
PY
  done
}

# saved_tables: the configuration file of each partitioned image, as a save writes it: the MBR
# and the tables of the main extended partition's chain, with their check.
saved_tables_seeds() {
  for image in "$fixtures"/*.img; do
    python3 - "$image" "$out/$(basename "${image%.img}").dat" <<'PY'
import struct, sys
path, target = sys.argv[1], sys.argv[2]
def entries(f, sector):
    f.seek(sector * 512 + 446)
    data = f.read(66)
    return data[:64] if len(data) == 66 and data[64:] == b"\x55\xaa" else None
records = []
with open(path, "rb") as f:
    mbr = entries(f, 0)
    if mbr is not None:
        records.append((0, mbr))
        ext = next((struct.unpack_from("<I", mbr, 16 * s + 8)[0] for s in range(4) if mbr[16 * s + 4] in (5, 15)), None)
        table, seen = ext, set()
        while table is not None and table not in seen and len(records) < 64:
            seen.add(table)
            e = entries(f, table)
            if e is None:
                break
            records.append((table, e))
            table = next((ext + struct.unpack_from("<I", e, 16 * s + 8)[0] for s in range(4) if e[16 * s + 4] in (5, 15)), None)
if records:
    body = b"".join(struct.pack("<I", s) + e for s, e in records)
    words = sum(struct.unpack("<%dI" % (len(body) // 4), body))
    check = (-(len(records) + words)) % 2**32
    with open(target, "wb") as f:
        f.write(bytes(32) + struct.pack("<II", len(records), check) + body)
PY
  done
}

# recovery_names: every long name of the FAT fixtures (as fls gives them, in code page 866),
# each followed by a NUL and a rename batch's last lines.
recovery_names_seeds() {
  local n=0
  while read -r name offset; do
    fls -r -p -o "$offset" "$fixtures/$name" 2>/dev/null | cut -f2 | tr '/' '\n' | sort -u |
      while IFS= read -r item; do
        n=$((n + 1))
        { printf '%s' "$item" | iconv -f UTF-8 -t CP866 -c; printf '\0ren "%08d.TXT" "x"\r\nrem %d - name counter\r\n' "$n" "$n"; } \
          >"$out/${name%.img}-$n"
      done
  done <"$fixtures/fat-volumes.list"
}

# fat_scan: the first 1500 sectors of each FAT volume (boot sector, FATs, root and the first
# folders, nested ones among them) as a disk of their own.
fat_scan_seeds() {
  while read -r image offset; do
    [ -f "$fixtures/$image" ] || continue
    dd if="$fixtures/$image" of="$out/${image%.img}-$offset" bs=512 skip="$offset" count=1500 status=none
  done < <(cat "$fixtures/fat-volumes.list"; printf 'lost-dos.img 63\nlost-dos.img 32193\nwiped.img 2048\nwiped.img 47104\n')
}

# ntfsscan_records: the first MiB of each NTFS volume of the scan images (boot sector, MFT and
# its first folders), and the MiB that holds the mirror of the unaligned one.
ntfsscan_record_seeds() {
  local image start
  for spec in wiped.img:147456 lost-ntfs.img:5001 lost-ntfs.img:30000; do
    image=${spec%%:*} start=${spec##*:}
    [ -f "$fixtures/$image" ] || continue
    dd if="$fixtures/$image" of="$out/${image%.img}@$start" bs=512 skip="$start" count=2048 status=none
  done
}

# ntfsscan_log: logs of the layout the scan writes, one with lists broken over lines.
ntfsscan_log_seeds() {
  python3 - "$out" <<'PY'
import sys
out = sys.argv[1]
def log(name, frags, starts):
    lines = ["[ntfsscan]", "MFT_frags_number=%d" % len(frags)]
    for i, (sec, first, count, votes, folders) in enumerate(frags):
        lines.append('MFT_frag%d="sec:%d; start:%d; len:%d"' % (i, sec, first, count))
        lines.append('MFT_frag%d_vol="FILE:2; CLUS:8; INDX:8; coffs:0"' % i)
        items = ["%d:%d," % v for v in votes]
        head = 'MFT_frag%d_volstarts="%d;' % (i, len(votes))
        chunks = [items[k:k + 16] for k in range(0, len(items), 16)] or [[]]
        text = head + "".join(chunks[0])
        for chunk in chunks[1:]:
            lines.append(text + "\\\\")
            text = "".join(chunk)
        lines.append(text + '"')
        lines += ["MFT_frag%d_passed=0" % i, "MFT_frag%d_maxclus=5636" % i, "MFT_frag%d_maxmftnums=134" % i]
        lines.append('MFT_frag%d_indxs="%d;%s"' % (i, len(folders), "".join("%d," % f for f in folders)))
        lines.append('MFT_frag%d_indxsclus="%d;%s"' % (i, len(folders), "".join("1:%d," % (100 + f) for f in folders)))
        lines.append("MFT_frag%d_flags=3" % i)
    lines += ['scan_range="0-4095"', 'scan_state="block:64;inc:512;first:256;shift:256;sec:768;set:0"',
              'INDX_recs="2;5:1:900,5:1:1000,"', "INDX_recs_times=2",
              'startsectors="%d;%s"' % (len(starts), "".join("%d:2:3," % s for s in starts)),
              "startsectorsother=0", "maxmftnumallow=4096", "maxsector=4095", "totalsectors=0", "scannedsectors=0",
              "volumes_number=1", 'volume0="FILE:2; CLUS:8; INDX:8; coffs:0; start:64; size:4000"', "volumeselected=0"]
    open("%s/%s" % (out, name), "wb").write(("\r\n".join(lines) + "\r\n").encode())
log("small", [(96, 0, 16, [(64, 2), (32, 1)], [5, 11])], [64])
log("long-lists", [(96, 0, 16, [(8 * k, 40 - k) for k in range(40)], list(range(20, 60)))], [64, 128])
PY
}

# editor_search: the first 600 sectors of each FAT volume as the disk, behind heads that search
# for a folder name in each mode of the string search.
editor_search_seeds() {
  while read -r image offset; do
    [ -f "$fixtures/$image" ] || continue
    for flags in 0 1 2 5; do
      python3 - "$flags" "$out/${image%.img}-$offset-$flags" <<'PY'
import struct, sys
flags, target = int(sys.argv[1]), sys.argv[2]
pattern = "sub".encode("utf-16-le") if flags & 2 else b"SUB"
head = bytes([flags, len(pattern) - 1]) + struct.pack("<H", 0)
open(target, "wb").write(head + pattern)
PY
      dd if="$fixtures/$image" bs=512 skip="$offset" count=600 status=none >>"$out/${image%.img}-$offset-$flags"
    done
  done <"$fixtures/fat-volumes.list"
}

case $target in
  fat_volume | fat_params) fat_seeds ;;
  fat_scan) fat_scan_seeds ;;
  editor_search) editor_search_seeds ;;
  saved_tables) saved_tables_seeds ;;
  recovery_names) recovery_names_seeds ;;
  partition) partition_seeds ;;
  dos_drives) partition_seeds ;;
  boot_views) partition_seeds ;;
  ntfsscan_records) ntfsscan_record_seeds ;;
  ntfsscan_log) ntfsscan_log_seeds ;;
  ntfs_*)
    command -v mkntfs >/dev/null && command -v ntfscp >/dev/null || { echo "seeds.sh: no ntfs-3g tools" >&2; exit 77; }
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    make_small_volume "$work"
    { echo "$work/small.img 0"; sed "s|^|$fixtures/|" "$fixtures/ntfs-volumes.list" 2>/dev/null || true; } |
      while read -r image offset; do
        python3 "$here/ntfs_seeds.py" "${target#ntfs_}" "$image" "$offset" "$out"
      done
    ;;
  structure_views)
    # FILE records and index blocks as the NTFS targets cut them, and FAT folder sectors.
    for kind in record index attrlist; do
      bash "$0" "ntfs_$kind" "$fixtures" "$out/$kind" || [ $? = 77 ]
      [ -d "$out/$kind" ] && for f in "$out/$kind"/*; do [ -e "$f" ] && mv "$f" "$out/$kind-$(basename "$f")"; done
      rm -rf "${out:?}/$kind"
    done
    fat_seeds
    ;;
  cd_toc)
    # The READ TOC reply of a disc made here with xorriso, and one of three tracks.
    command -v xorriso >/dev/null || exit 77
    work=$(mktemp -d)
    trap 'rm -rf "$work"' EXIT
    mkdir "$work/files" && echo seed >"$work/files/a long name.txt"
    xorriso -as mkisofs -J -V SEED -o "$work/seed.iso" "$work/files" >/dev/null 2>&1
    python3 - "$(($(stat -c %s "$work/seed.iso") / 2048))" "$out" <<'PY'
import struct, sys
size, out = int(sys.argv[1]), sys.argv[2]
def toc(starts, leadout):
    body = b"".join(struct.pack(">BBBBI", 0, 0x14, t + 1, 0, s) for t, s in enumerate(starts))
    body += struct.pack(">BBBBI", 0, 0x14, 0xAA, 0, leadout)
    return struct.pack(">HBB", len(body) + 2, 1, len(starts)) + body
open(f"{out}/one-track", "wb").write(toc([0], size))
open(f"{out}/three-tracks", "wb").write(toc([0, 1000, 5000], 9000))
PY
    ;;
  *) echo "seeds.sh: no seeds for $target" >&2; exit 2 ;;
esac
echo "$(ls "$out" | wc -l) seeds of $target"
if [ -n "$replay" ] && [ -n "$(ls "$out")" ]; then "$replay" "$out"; fi
