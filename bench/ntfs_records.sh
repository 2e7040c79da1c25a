#!/usr/bin/env bash
# Reading every MFT record of a volume of about 200 000 records: the engine (ntfs-records-bench,
# every record read and each in-use one parsed) against ils -e of The Sleuth Kit, in the same
# run on the same image. Prints the best of three times and the ratio (ils's time over ours;
# the goal is 1 or more). Not a test.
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

# The same records both ways, once, before timing: ils -a lists every in-use base record as
# allocated (and entries of its own past the MFT's end).
read -r _ records _ in_use _ base _ failed _ < <("$bin" "$image")
[ "$failed" = 0 ] || { echo "ntfs_records.sh: $failed records failed to read" >&2; exit 1; }
allocated=$(ils -a "$image" | awk -F'|' -v n="$records" '$2 == "a" && $1 + 0 < n' | wc -l)
[ "$allocated" = "$base" ] || { echo "ntfs_records.sh: $base base records in use, ils -a lists $allocated" >&2; exit 1; }

ours=$(best "$bin" "$image")
theirs=$(best ils -e "$image")
printf 'read %s MFT records (%s in use):  engine %6.3f s   ils -e %6.3f s   ratio %s (goal 1.00)\n' \
  "$records" "$in_use" "$ours" "$theirs" "$(ratio "$theirs" "$ours")"
