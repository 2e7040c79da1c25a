#!/usr/bin/env bash
# Benchmark of the FAT engine against The Sleuth Kit, in the same run on the same images:
#
#   1. copying a 1 GiB file out of a FAT32 image: fsprobe cat against icat;
#   2. listing a folder of 20 000 files: fsprobe ls against fls -r -p.
#
#     bench/fat_copy.sh [FSPROBE] [WORK]
#
# Without FSPROBE a release build is made in build-bench/. WORK is where the images are made
# (default build-bench/fat; they are kept for the next run). Prints the best of three times
# and the ratios (the tool's time divided by ours: 1 is as fast, the goal is at least 0.8).
# Not a test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
probe=${1:-}
if [ -z "$probe" ]; then
  cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSALVAGE_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" --target fsprobe -j 4 >/dev/null
  probe=$root/build-bench/fsprobe
fi
probe=$(realpath "$probe")
work=${2:-$root/build-bench/fat}
runs=${BENCH_RUNS:-3}
export LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1
mkdir -p "$work"
cd "$work"


big=fat32-big.img
if [ ! -f "$big" ]; then
  echo "making $big (a 1 GiB file on FAT32)..."
  head -c $((1 << 30)) /dev/urandom >big.bin
  mkfs.fat -C -F 32 -n BIGFILE "$big.tmp" $((1100 * 1024)) >/dev/null
  mcopy -i "$big.tmp" big.bin ::BIG.BIN
  md5sum <big.bin | cut -d' ' -f1 >big.md5
  rm -f big.bin
  mv "$big.tmp" "$big"
fi
many=fat32-many.img
if [ ! -f "$many" ]; then
  echo "making $many (a folder of 20000 files)..."
  mkfs.fat -C -F 32 -n MANYFILE "$many.tmp" $((200 * 1024)) >/dev/null
  rm -rf many && mkdir many
  (cd many && seq -w 1 20000 | sed 's/^/F/; s/$/.TXT/' | xargs touch)
  mmd -i "$many.tmp" ::DIR
  # mcopy takes its target last: xargs hands each batch of names to a shell that adds it.
  (cd many && printf '%s\0' F*.TXT | xargs -0 sh -c 'mcopy -i "$0" "$@" ::DIR/' "../$many.tmp")
  rm -rf many
  mv "$many.tmp" "$many"
fi

. "$root/bench/timing.sh"

inode=$(fls -p "$big" | awk -F'\t' '$2 == "BIG.BIN" {split($1, a, " "); sub(":", "", a[2]); print a[2]}')
ours_md5=$("$probe" cat "$big" 0 BIG.BIN | md5sum | cut -d' ' -f1)
[ "$ours_md5" = "$(cat big.md5)" ] || { echo "fat_copy.sh: fsprobe cat gives other data" >&2; exit 1; }
ours=$(best "$probe" cat "$big" 0 BIG.BIN)
theirs=$(best icat "$big" "$inode")
printf 'copy 1 GiB:  fsprobe cat %6.3f s   icat %6.3f s   ratio %s\n' "$ours" "$theirs" "$(ratio "$theirs" "$ours")"
mtools=$(best mcopy -n -i "$big" ::BIG.BIN -)
printf 'copy 1 GiB:  fsprobe cat %6.3f s   mcopy %6.3f s  ratio %s (goal 0.90)\n' "$ours" "$mtools" "$(ratio "$mtools" "$ours")"

count=$("$probe" ls "$many" 0 | wc -l)
[ "$count" = 20001 ] || { echo "fat_copy.sh: fsprobe ls lists $count entries, not 20001" >&2; exit 1; }
ours=$(best "$probe" ls "$many" 0)
theirs=$(best fls -r -p "$many")
printf 'list 20000:  fsprobe ls  %6.3f s   fls  %6.3f s   ratio %s\n' "$ours" "$theirs" "$(ratio "$theirs" "$ours")"
