#!/bin/bash
# The table walk of partprobe against mmls on an image partitioned by sfdisk with its default
# 1 MiB alignment (entries do not start at CHS sector 1): the same partitions, extended
# entries and links, with their starts, lengths and types. Skips (77) without sfdisk or mmls.
set -euo pipefail
probe=$1
command -v sfdisk >/dev/null && command -v mmls >/dev/null || { echo "sfdisk or mmls missing"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
image=$work/aligned.img
truncate -s 128M "$image"
printf 'label: dos\n2048,40960,6\n45056,204800,f\n47104,98304,c\n147456,81920,7\n' | sfdisk -q --no-reread "$image"
before=$(sha256sum "$image")

# mmls: data rows (slot t:s) and the extended rows, as "start length type".
mmls "$image" | awk '
  $2 ~ /^[0-9]+:[0-9]+$/ || ($2 == "Meta" && $0 ~ /Extended \(0x/) {
    match($0, /\(0x[0-9a-f]+\)/); type = substr($0, RSTART + 3, RLENGTH - 4)
    printf "%d %d %s\n", $3, $5, type }' | sort >"$work/mmls"
"$probe" "$image" --level 1 >"$work/probe"
awk -F'\t' '$1 ~ /^(Primary|Extended|Logical|TableHolder)$/ && $5 > 0 { print $2, $3, $4 }' "$work/probe" |
  sort >"$work/items"
if ! diff -u "$work/mmls" "$work/items"; then
  cat "$work/probe"
  echo "partprobe and mmls disagree"
  exit 1
fi
[ "$(wc -l <"$work/items")" -eq 5 ] || { echo "expected 5 table entries"; exit 1; }
# Both logicals belong to the main chain, whatever their depth.
[ "$(awk -F'\t' '$1 == "Logical"' "$work/probe" | wc -l)" -eq 2 ] || { echo "expected 2 logicals"; exit 1; }
[ "$before" = "$(sha256sum "$image")" ] || { echo "the image changed"; exit 1; }

# 256 MiB, not a whole number of cylinders: the gap behind the last logical runs to the end of
# the extended partition, the disk's end, as mmls lists it (not to the last whole cylinder).
truncate -s 256M "$work/big.img"
printf 'label: dos\n2048,40960,6\n43008,,5\n45056,40960,c\n' | sfdisk -q --no-reread "$work/big.img"
want=$(mmls "$work/big.img" | awk '$2 == "-------" { last = $3 + 0 " " $5 + 0 } END { print last }')
got=$("$probe" "$work/big.img" --level 0 | awk -F'\t' '$1 == "Unallocated" && $5 == 2 { last = $2 " " $3 } END { print last }')
[ "$want" = "$got" ] || { echo "the gap inside the extended partition is $got, mmls says $want"; exit 1; }

# A GUID-partitioned disk: its protective entry is the one primary, as mmls lists the MBR.
truncate -s 64M "$work/gpt.img"
printf 'label: gpt\n2048,20000,L\n' | sfdisk -q --no-reread "$work/gpt.img"
want=$(mmls -t dos "$work/gpt.img" | awk '$2 ~ /^[0-9]+:[0-9]+$/ { match($0, /\(0x[0-9a-f]+\)/); print $3 + 0, $5 + 0, substr($0, RSTART + 3, RLENGTH - 4) }')
got=$("$probe" "$work/gpt.img" --level 0 | awk -F'\t' '$1 == "Primary" { print $2, $3, $4 }')
[ -n "$want" ] && [ "$want" = "$got" ] || { echo "the protective entry is listed as '$got', mmls says '$want'"; exit 1; }
echo "partprobe lists what mmls lists"
