#!/usr/bin/env bash
# Seeds of the FAT fuzz target from the fixture volumes: the part of each volume that holds its
# boot sector, FATs, root and first clusters (the folders and files the builders put there).
#
#     fuzz/seeds.sh FIXTURES OUTDIR [REPLAY]
#
# With REPLAY (the replay program of the target), the seeds are run through it as well.
set -euo pipefail
fixtures=$1 out=$2 replay=${3:-}
mkdir -p "$out"
# The partition target's seeds (an output folder named "partition"): each image as a sparse
# disk of its signed sectors: tables, boot sectors and their copies.
if [ "$(basename "$out")" = partition ]; then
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
  if [ -n "$replay" ]; then "$replay" "$out"; fi
  exit 0
fi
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
done <"$fixtures/fat-volumes.list"
if [ -n "$replay" ]; then "$replay" "$out"; fi
