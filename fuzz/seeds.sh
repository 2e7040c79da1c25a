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
