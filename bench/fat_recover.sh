#!/usr/bin/env bash
# Benchmark of recovery to a folder against The Sleuth Kit, in the same run on the same image:
# 1 GiB of files (16 of 64 MiB) saved out of a FAT32 image into a host folder, by volprobe
# recover against icat of each file into the same folder.
#
#     bench/fat_recover.sh [VOLPROBE] [WORK]
#
# Without VOLPROBE a release build is made in build-bench/. WORK is where the image and the
# output folder are made (default build-bench/fat-recover; the image is kept for the next run).
# BENCH_MIB sets the size of each file (default 64). Prints the best of three times and the
# ratio (icat's time divided by ours: 1 is as fast, the goal is at least 0.8). Not a test.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
probe=${1:-}
if [ -z "$probe" ]; then
  cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSALVAGE_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" --target volprobe -j 3 >/dev/null
  probe=$root/build-bench/volprobe
fi
probe=$(realpath "$probe")
work=${2:-$root/build-bench/fat-recover}
runs=${BENCH_RUNS:-3}
mib=${BENCH_MIB:-64}
export LC_ALL=C.UTF-8 MTOOLS_SKIP_CHECK=1
mkdir -p "$work"
cd "$work"

image=fat32-files-$mib.img
if [ ! -f "$image" ]; then
  echo "making $image (16 files of $mib MiB on FAT32)..."
  mkfs.fat -C -F 32 -n RECOVER "$image.tmp" $((mib * 16 * 1024 + 64 * 1024)) >/dev/null
  for i in $(seq -w 1 16); do
    head -c $((mib << 20)) /dev/urandom >"F$i.BIN"
    mcopy -i "$image.tmp" "F$i.BIN" ::
    rm "F$i.BIN"
  done
  mv "$image.tmp" "$image"
fi

. "$root/bench/timing.sh"

ours_run() { rm -rf out && mkdir out && "$probe" "$image" 0 recover "$work/out"; }
theirs_run() {
  rm -rf out && mkdir out
  fls -p "$image" | awk -F'\t' '/^r\/r/ {split($1, a, " "); sub(":", "", a[2]); print a[2], $2}' |
    while read -r inode name; do icat "$image" "$inode" >"out/$name"; done
}

# The outputs are checked before they are timed.
ours_run >/dev/null
ours_sums=$(cd out && md5sum F*.BIN)
theirs_run
[ "$ours_sums" = "$(cd out && md5sum F*.BIN)" ] || { echo "fat_recover.sh: the recovered files differ" >&2; exit 1; }
ours=$(best ours_run)
theirs=$(best theirs_run)
rm -rf out
printf 'recover %d MiB:  volprobe recover %6.3f s   icat %6.3f s   ratio %s\n' $((mib * 16)) "$ours" "$theirs" \
  "$(ratio "$theirs" "$ours")"
