#!/usr/bin/env bash
# The string search in each of its modes and every special-sector search over a 1 GiB image
# (diskprobe search and find, the editor's routines), against grep -c of the same file in the
# same run (grep -c -i for the searches without case). Prints the times (the best of three
# runs, from the page cache) and the ratios grep / diskprobe (1.0 is grep's speed).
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
# grep's output goes to a file: written to /dev/null, grep stops at the first hit.
grep_count() { grep -c "$@" >"$work/grep.out"; }

hits=$("$probe" search "$work/disk.img" salvage-needle --case | wc -l)
[ "$hits" -eq "$(grep -boa salvage-needle "$work/disk.img" | wc -l)" ] || { echo "diskprobe found other hits" >&2; exit 1; }
grep_count salvage-needle "$work/disk.img"
[ "$(cat "$work/grep.out")" -eq "$hits" ] || { echo "grep -c counted other hits" >&2; exit 1; }

grep_time=$(best grep_count salvage-needle "$work/disk.img")
fold_grep_time=$(best grep_count -i salvage-needle "$work/disk.img")
echo "image: $mib MiB, $hits hits"
echo "grep -c:                            ${grep_time} s"
echo "grep -c -i:                         ${fold_grep_time} s"
line() { printf '%-36s %6s s   ratio %s\n' "$1" "$2" "$(ratio "$3" "$2")"; }
line "diskprobe search (case):" "$(best "$probe" search "$work/disk.img" salvage-needle --case)" "$grep_time"
line "diskprobe search (without case):" "$(best "$probe" search "$work/disk.img" salvage-needle)" "$fold_grep_time"
line "diskprobe search (16-bit, case):" "$(best "$probe" search "$work/disk.img" salvage-needle --unicode --case)" "$grep_time"
line "diskprobe search (16-bit):" "$(best "$probe" search "$work/disk.img" salvage-needle --unicode)" "$fold_grep_time"
line "diskprobe search (offset 100):" "$(best "$probe" search "$work/disk.img" salvage --offset 100)" "$grep_time"
for kind in boot-signature partition-table boot-sector mft-record index-record fat16-table fat32-table fat-folder; do
  line "diskprobe find $kind:" "$(best "$probe" find "$work/disk.img" "$kind")" "$grep_time"
done
echo "load average while timing: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "goal: ratio 0.8 or better (the special-sector searches against grep -c)"
