#!/usr/bin/env bash
# Copying a 1 GiB file out of an NTFS volume of 4 KiB clusters: fsprobe cat --id N (the engine)
# against icat of The Sleuth Kit, both to /dev/null, in the same run on the same image. Prints
# the best of three times and the ratio (icat's time over ours; the goal is at least 0.8).
# Not a test.
#
#   bench/ntfs_copy.sh [FSPROBE]
#
# Without FSPROBE a release build is made in build-bench/. The image is made once with mkntfs
# and ntfscp in BENCH_WORK (default build-bench/ntfs); BENCH_MIB sets the file's size.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/ntfs_lib.sh"
bench_setup fsprobe "${1:-}"

mib=${BENCH_MIB:-1024}
make_big() {
  make_volume "$1" $((mib + mib / 8 + 64)) -c 4096 -L BIGFILE
  # Pseudo-random bytes from a fixed key: no run of zeros that either side could skip.
  openssl enc -aes-128-ctr -nosalt -K 00000000000000000000000000000001 -iv 0 </dev/zero 2>/dev/null |
    head -c $((mib << 20)) >big.bin || true
  ntfscp "$1" big.bin /big.bin >/dev/null
  md5sum <big.bin | cut -d' ' -f1 >"$image.md5"
  rm -f big.bin
}
image=ntfs-big.img
ensure_image "$image" "v1, 4096-byte clusters, a $mib MiB file" make_big

record=$(ifind -n /big.bin "$image")
want=$(cat "$image.md5")
ours_md5=$("$bin" cat "$image" 0 --id "$record" | md5sum | cut -d' ' -f1)
theirs_md5=$(icat "$image" "$record" | md5sum | cut -d' ' -f1)
[ "$ours_md5" = "$want" ] || { echo "ntfs_copy.sh: fsprobe cat gives other data" >&2; exit 1; }
[ "$theirs_md5" = "$want" ] || { echo "ntfs_copy.sh: icat gives other data" >&2; exit 1; }

ours=$(best "$bin" cat "$image" 0 --id "$record")
theirs=$(best icat "$image" "$record")
printf 'copy %s MiB (record %s):  fsprobe cat %6.3f s   icat %6.3f s   ratio %s (goal 0.80)\n' \
  "$mib" "$record" "$ours" "$theirs" "$(ratio "$theirs" "$ours")"
ntfs3g=$(best ntfscat "$image" /big.bin)
printf 'copy %s MiB (record %s):  fsprobe cat %6.3f s   ntfscat %6.3f s   ratio %s (goal 0.90)\n' \
  "$mib" "$record" "$ours" "$ntfs3g" "$(ratio "$ntfs3g" "$ours")"
