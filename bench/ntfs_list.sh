#!/usr/bin/env bash
# Listing a volume whose one folder holds 100 000 files: fsprobe ls (the engine: every entry
# with its record number and size) against ntfsls -R of ntfs-3g, names and record numbers
# alone and with -l (sizes and times too), in the same run on the same image. Prints the best
# of three times and the ratios (ntfsls's time over ours; the goal is 1 or more). Not a test.
#
#   bench/ntfs_list.sh [FSPROBE]
#
# Without FSPROBE a release build is made in build-bench/. The image is made once with an
# ntfs-3g mount in BENCH_WORK (default build-bench/ntfs); BENCH_FILES sets the file count.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/ntfs_lib.sh"
bench_setup fsprobe "${1:-}"

files=${BENCH_FILES:-100000}
fill_folder() { mkdir dir && (cd dir && touch_files 1 "$files"); }
make_many() { make_volume "$1" 512 -L MANYFILES && with_mount "$1" fill_folder; }
image=ntfs-many.img
ensure_image "$image" "v1, 512 MiB, $files files in /dir" make_many

# The folder's names both ways, once, before timing.
"$bin" ls "$image" 0 | awk -F'\t' '{ n = split($4, p, "/"); if (p[n - 1] == "dir") print p[n] }' | sort >ours.names
ntfsls -p /dir "$image" | grep -vx "\.\.\?" | sort >theirs.names
count=$(wc -l <ours.names)
cmp -s ours.names theirs.names && [ "$count" = "$files" ] ||
  { echo "ntfs_list.sh: fsprobe ls lists $count names in /dir, other than ntfsls's" >&2; exit 1; }
rm -f ours.names theirs.names

ours=$(best "$bin" ls "$image" 0)
names=$(best ntfsls -R -a -s -i "$image")
long=$(best ntfsls -R -a -s -i -l "$image")
echo "list $files files in one folder, goal ratio 1.00:"
printf '  ntfsls -R -a -s -i     (names from the index)    %6.3f s\n' "$names"
printf '  ntfsls -R -a -s -i -l  (every file opened)       %6.3f s\n' "$long"
printf '  fsprobe ls             (every file opened)       %6.3f s   ratio %s to names, %s to -l\n' \
  "$ours" "$(ratio "$names" "$ours")" "$(ratio "$long" "$ours")"
