#!/usr/bin/env bash
# The NTFS volume scan of a 2 GiB disk (scanprobe IMAGE ntfs, run to its end) against cat of the
# same file in the same run. The disk is random bytes with an NTFS volume at an odd sector near
# its middle, so that the scan reads every block and grows one MFT. Prints both times (the best
# of three runs, from the page cache) and the ratio cat / scanprobe (goal 0.8 or better).
#
#   bench/ntfs_scan.sh [SCANPROBE]
#
# Without SCANPROBE a release build is made in build-bench/. BENCH_DIR names where the image
# goes (default: a temporary folder); BENCH_MIB its size in MiB (default 2048).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/timing.sh
probe=$(bench_probe "${1:-}" scanprobe)
mib=${BENCH_MIB:-2048}
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/ntfs-scan-XXXXXX")
trap 'rm -rf "$work"' EXIT

random_image "$work/disk.img" "$mib" 00000000000000000000000000000002
start=$((mib * 1024 + 1001))
truncate -s $((50000 * 512)) "$work/ntfs.part"
mkntfs -q -F -Q -c 4096 -s 512 -p "$start" -L BENCH "$work/ntfs.part" >/dev/null 2>&1
dd if="$work/ntfs.part" of="$work/disk.img" bs=512 seek="$start" conv=notrunc status=none
cat "$work/disk.img" >/dev/null  # into the page cache

runs=3

"$probe" "$work/disk.img" ntfs | grep -q "^NTFS	$start	" || { echo "the scan missed the volume at $start" >&2; exit 1; }
cat_time=$(best cat "$work/disk.img")
probe_time=$(best "$probe" "$work/disk.img" ntfs)
echo "disk: $mib MiB"
echo "cat:                  ${cat_time} s"
echo "scanprobe ntfs:       ${probe_time} s   ratio $(ratio "$cat_time" "$probe_time")"
echo "load average while timing: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "goal: ratio 0.8 or better"
