#!/usr/bin/env bash
# The string search and the special-sector search over a 1 GiB image (diskprobe search and
# find, the editor's routines), against grep -c of the same file in the same run. Prints the
# times (the best of three runs, from the page cache) and the ratios grep / diskprobe (1.0 is
# grep's speed).
#
#   bench/search.sh [DISKPROBE]
#
# Without DISKPROBE a release build is made in build-bench/. BENCH_DIR names where the image
# goes (default: a temporary folder); BENCH_MIB its size in MiB (default 1024).
set -euo pipefail
cd "$(dirname "$0")/.."
probe=${1:-}
if [ -z "$probe" ]; then
  cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release -DSALVAGE_TESTS=OFF >/dev/null
  cmake --build build-bench --target diskprobe -j 3 >/dev/null
  probe=build-bench/diskprobe
fi
probe=$(realpath "$probe")
mib=${BENCH_MIB:-1024}
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/search-XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C

{ openssl enc -aes-128-ctr -nosalt -K 00000000000000000000000000000002 -iv 0 </dev/zero 2>/dev/null || true; } |
  head -c $((mib * 1048576)) >"$work/disk.img"
# A few hits, so that both report the same ones.
for at in 1000 $((mib * 1048576 / 2)) $((mib * 1048576 - 100)); do
  printf 'salvage-needle' | dd of="$work/disk.img" bs=1 seek="$at" conv=notrunc 2>/dev/null
done
cat "$work/disk.img" >/dev/null  # into the page cache

runs=3
. bench/timing.sh

hits=$("$probe" search "$work/disk.img" salvage-needle --case | wc -l)
[ "$hits" -eq "$(grep -boa salvage-needle "$work/disk.img" | wc -l)" ] || { echo "diskprobe found other hits" >&2; exit 1; }

grep_time=$(best grep -c salvage-needle "$work/disk.img")
case_time=$(best "$probe" search "$work/disk.img" salvage-needle --case)
fold_time=$(best "$probe" search "$work/disk.img" salvage-needle)
find_time=$(best "$probe" find "$work/disk.img" mft-record)

echo "image: $mib MiB, $hits hits"
echo "grep -c:                         ${grep_time} s"
echo "diskprobe search (case):         ${case_time} s   ratio $(ratio "$grep_time" "$case_time")"
echo "diskprobe search (without case): ${fold_time} s   ratio $(ratio "$grep_time" "$fold_time")"
echo "diskprobe find mft-record:       ${find_time} s   ratio $(ratio "$grep_time" "$find_time")"
echo "goal: ratio 0.8 or better"
