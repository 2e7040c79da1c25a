#!/usr/bin/env bash
# Sequential reads of a 1 GiB image through the disk object and the sector cache (diskprobe),
# against cat of the same file in the same run. Prints both times (the best of five runs,
# from the page cache), the ratio cat / diskprobe (1.0 is cat's speed), the same with a 16 KiB
# transfer buffer and, with strace, the system calls of a run on the default machine (whose
# transfer buffer is the largest the host offers).
#
#   bench/disk_read.sh [DISKPROBE]
#
# Without DISKPROBE a release build is made in build-bench/. BENCH_DIR names where the image
# goes (default: a temporary folder); BENCH_MIB its size in MiB (default 1024).
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${1:-}
if [ -z "$probe" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSALVAGE_TESTS=OFF >/dev/null
  cmake --build build-bench --target diskprobe -j 4 >/dev/null
  probe=build-bench/diskprobe
fi
probe=$(realpath "$probe")
mib=${BENCH_MIB:-1024}
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/disk-read-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Pseudo-random bytes from a fixed key, so that no zero page is read faster than the rest.
{ openssl enc -aes-128-ctr -nosalt -K 00000000000000000000000000000001 -iv 0 </dev/zero 2>/dev/null || true; } |
  head -c $((mib * 1048576)) >"$work/disk.img"
sectors=$((mib * 2048))
cat "$work/disk.img" >/dev/null  # into the page cache

runs=5
. bench/timing.sh

# The same bytes both ways, once, before timing.
"$probe" read "$work/disk.img" 0 "$sectors" | cmp -s - "$work/disk.img" || { echo "diskprobe read other bytes" >&2; exit 1; }

cat_time=$(best cat "$work/disk.img")
probe_time=$(best "$probe" read "$work/disk.img" 0 "$sectors")
printf 'tb=16384\n' >"$work/machine"
probe16_time=$(best "$probe" --machine="$work/machine" read "$work/disk.img" 0 "$sectors")

echo "image: $mib MiB"
echo "cat:                                      ${cat_time} s"
echo "diskprobe (default machine, 32 KiB tb):   ${probe_time} s   ratio $(ratio "$cat_time" "$probe_time")"
echo "diskprobe (16 KiB transfer buffer):       ${probe16_time} s   ratio $(ratio "$cat_time" "$probe16_time")"
echo "goal: ratio 0.65 or better"
if command -v strace >/dev/null; then
  calls=$(strace -c -f -o "$work/strace" "$probe" read "$work/disk.img" 0 "$sectors" >/dev/null 2>&1 &&
    awk '$NF == "total" { print $(NF - 2) }' "$work/strace")
  echo "system calls (default machine): $calls, $((calls * 1024 / mib)) per GiB (goal: at most 40000)"
fi
