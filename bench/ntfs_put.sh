#!/usr/bin/env bash
# Copying a file into an NTFS volume of 4 KiB clusters, then 300 small files into one folder:
# fsprobe put (the write engine) against ntfscp of ntfs-3g, in the same run, each on a fresh
# copy of the same empty volume. Prints the best of three times and the ratios (ntfscp's time
# over ours). Not a test.
#
#   bench/ntfs_put.sh [FSPROBE]
#
# Without FSPROBE a release build is made in build-bench/. BENCH_MIB sets the big file's size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/ntfs_lib.sh"
bench_setup fsprobe "${1:-}"

mib=${BENCH_MIB:-256}
make_empty() { make_volume "$1" $((mib + mib / 4 + 64)) -c 4096 -L PUT; }
image=ntfs-put.img
ensure_image "$image" "v1, 4096-byte clusters, room for $mib MiB" make_empty
openssl enc -aes-128-ctr -nosalt -K 00000000000000000000000000000002 -iv 0 </dev/zero 2>/dev/null |
  head -c $((mib << 20)) >put.bin || true
for i in $(seq 1 300); do echo "small file $i" >"small-$i.txt"; done

ours_big() { cp "$image" ours.img && "$bin" put ours.img 0 put.bin /put.bin; }
theirs_big() { cp "$image" theirs.img && ntfscp theirs.img put.bin /put.bin >/dev/null; }
ours_many() {
  cp "$image" ours.img && "$bin" mkdir ours.img 0 /many
  for i in $(seq 1 300); do "$bin" put ours.img 0 "small-$i.txt" "/many/small-$i.txt"; done
}
theirs_many() {
  cp "$image" theirs.img && ntfscp theirs.img small-1.txt /small-1.txt >/dev/null
  for i in $(seq 1 300); do ntfscp theirs.img "small-$i.txt" "/small-$i.txt" >/dev/null; done
}

ours_big
[ "$(ntfscat ours.img /put.bin | md5sum)" = "$(md5sum <put.bin)" ] || { echo "ntfs_put.sh: the copy differs" >&2; exit 1; }
ours=$(best ours_big)
theirs=$(best theirs_big)
printf 'put %s MiB:        fsprobe put %6.3f s   ntfscp %6.3f s   ratio %s\n' "$mib" "$ours" "$theirs" \
  "$(ratio "$theirs" "$ours")"
ours=$(best ours_many)
theirs=$(best theirs_many)
printf 'put 300 names:     fsprobe put %6.3f s   ntfscp %6.3f s   ratio %s\n' "$ours" "$theirs" \
  "$(ratio "$theirs" "$ours")"
rm -f ours.img theirs.img put.bin small-*.txt
