#!/usr/bin/env bash
# The FAT volume scan (scanprobe) over a 2 GiB image of pseudo-random bytes with a FAT32 volume
# placed inside, against cat of the same file in the same run. Prints both times (the best of
# five runs, from the page cache) and the ratio cat / scanprobe (1.0 is cat's speed).
#
#   bench/fat_scan.sh [SCANPROBE]
#
# Without SCANPROBE a release build is made in build-bench/. BENCH_DIR names where the image
# goes (default: a temporary folder); BENCH_MIB its size in MiB (default 2048).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/timing.sh
probe=$(bench_probe "${1:-}" scanprobe)
mib=${BENCH_MIB:-2048}
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/fat-scan-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Pseudo-random bytes from a fixed key, and a filled FAT32 volume at 1 GiB, so that the scan
# has a candidate to evaluate.
random_image "$work/disk.img" "$mib" 00000000000000000000000000000001
export MTOOLS_SKIP_CHECK=1
truncate -s 64M "$work/vol.img"
mkfs.fat -F 32 -s 1 -n BENCH "$work/vol.img" >/dev/null
mmd -i "$work/vol.img" ::A ::A/B ::A/B/C
# Chains over more than three FAT sectors: fewer leave no table sector to find.
head -c 3M "$work/disk.img" >"$work/big.bin"
mcopy -i "$work/vol.img" "$work/big.bin" ::A/BIG.BIN
dd if="$work/vol.img" of="$work/disk.img" bs=1M seek=$((mib / 2)) conv=notrunc status=none
cat "$work/disk.img" >/dev/null  # into the page cache

runs=5
"$probe" "$work/disk.img" fat | grep -q "^FAT32	$((mib / 2 * 2048))	" || { echo "the scan missed the volume" >&2; exit 1; }

cat_time=$(best cat "$work/disk.img")
probe_time=$(best "$probe" "$work/disk.img" fat)
echo "image: $mib MiB"
echo "cat:        ${cat_time} s"
echo "scanprobe:  ${probe_time} s   ratio $(ratio "$cat_time" "$probe_time")"
echo "load average while timing: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "goal: ratio 0.8 or better"
