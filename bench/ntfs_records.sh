#!/usr/bin/env bash
# Reading every MFT record of a volume of about 200 000 records: the engine (ntfs-records-bench,
# every record read and each in-use one parsed; one ReadMftRecord a record, then ReadMftRecords
# of BENCH_BATCH records a call, default 64) against ils -e of The Sleuth Kit, in the same run
# on the same image. Prints the best of three times and the ratios (ils's time over ours; the
# goal is 1 or more). Not a test.
#
#   bench/ntfs_records.sh [NTFS-RECORDS-BENCH]
#
# Without the program a release build is made in build-bench/. The image is made once with an
# ntfs-3g mount (200 folders of 1000 empty files) in BENCH_WORK (default build-bench/ntfs).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/ntfs_lib.sh"
bench_setup ntfs-records-bench "${1:-}"

folders=200 per_folder=1000
fill_records() {
  for f in $(seq -w 1 "$folders"); do
    mkdir "d$f"
    (cd "d$f" && touch_files 1 "$per_folder")
  done
}
make_records() { make_volume "$1" 512 -L RECORDS && with_mount "$1" fill_records; }
image=ntfs-records.img
ensure_image "$image" "v1, 512 MiB, $folders folders of $per_folder files" make_records

batch=${BENCH_BATCH:-64}
# The same records both ways, once, before timing: ils -a lists every in-use base record as
# allocated (and entries of its own past the MFT's end); the batched scan finds what the
# single reads find.
read -r _ records _ in_use _ base _ failed _ < <("$bin" "$image")
[ "$failed" = 0 ] || { echo "ntfs_records.sh: $failed records failed to read" >&2; exit 1; }
allocated=$(ils -a "$image" | awk -F'|' -v n="$records" '$2 == "a" && $1 + 0 < n' | wc -l)
[ "$allocated" = "$base" ] || { echo "ntfs_records.sh: $base base records in use, ils -a lists $allocated" >&2; exit 1; }
single=$("$bin" "$image" | sed 's/  [0-9.]* ms$//')
batched=$("$bin" --batch "$batch" "$image" | sed 's/  [0-9.]* ms$//')
[ "$single" = "$batched" ] || { echo "ntfs_records.sh: batched: $batched; one by one: $single" >&2; exit 1; }

ours=$(best "$bin" "$image")
ours_batch=$(best "$bin" --batch "$batch" "$image")
theirs=$(best ils -e "$image")
echo "read $records MFT records ($in_use in use, each parsed), goal ratio 1.00:"
printf '  ils -e                       %6.3f s\n' "$theirs"
printf '  ReadMftRecord, one at a time %6.3f s   ratio %s\n' "$ours" "$(ratio "$theirs" "$ours")"
printf '  ReadMftRecords, %4s a call  %6.3f s   ratio %s\n' "$batch" "$ours_batch" "$(ratio "$theirs" "$ours_batch")"
