#!/usr/bin/env bash
# The folder tree built from every MFT record of a volume of about 200 000 records (volprobe
# ls -d: the records read in batches, each placed under its parents) against ils -e of The
# Sleuth Kit over the same image, in the same run. Prints the best of three times and the ratio
# (ils's time over ours; the goal is about 1). Not a test.
#
#   bench/ntfs_tree.sh [VOLPROBE]
#
# Without the program a release build is made in build-bench/. The image is the one of
# ntfs_records.sh (200 folders of 1000 empty files), made once in BENCH_WORK.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/ntfs_lib.sh"
bench_setup volprobe "${1:-}"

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

# Before timing: the tree places every file where its parent reference puts it, which on this
# volume (no links, nothing deleted) is the path fls gives it.
tree=$("$bin" "$image" 0 ls -d | awk -F'\t' '$1 == "f" { print $2 "\t" $4 }' | sort)
paths=$(fls -r -p "$image" | sed -n 's/^r\/r \([0-9]*\)-[0-9]*-[0-9]*:\t\([^:]*\).*$/\1\t\2/p' | sort -u)
if [ "$tree" != "$paths" ]; then
  echo "ntfs_tree.sh: the tree differs from fls:" >&2
  diff <(echo "$tree") <(echo "$paths") | head >&2
  exit 1
fi
records=$(echo "$tree" | wc -l)

ours=$(best "$bin" "$image" 0 ls -d)
theirs=$(best ils -e "$image")
echo "folder tree of every MFT record ($records files placed), goal ratio about 1.00:"
printf '  ils -e              %6.3f s\n' "$theirs"
printf '  volprobe ls -d      %6.3f s   ratio %s\n' "$ours" "$(ratio "$theirs" "$ours")"
