#!/usr/bin/env bash
# The partition table and boot sector views on the partitioned fixture image, headless: Enter
# from the MBR to an extended table, along its link and on to a boot sector; F7's templates;
# typed fields saved with Ctrl+W and Yes change exactly their bytes (cmp -l, and sfdisk and
# minfo read the new values); No leaves the image as it was.
#   views_headless_test.sh VIEWERHOST FIXTURES
set -u
host=$(realpath "$1")
fixtures=$(realpath "$2")
for tool in cmp sfdisk minfo; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}
cp --sparse=always "$fixtures/views.img" "$work/original.img" || exit 1

# run NAME [OPTIONS...]: the script on standard input, over a fresh copy of the image.
run() {
  local name=$1
  shift
  cp --sparse=always "$work/original.img" "$work/$name.img"
  cat >"$work/$name.script"
  if ! (cd "$work" && timeout 60 "$host" --headless --clock=virtual --size=80x25 --script="$work/$name.script" \
      "$work/$name.img" "$@" >"$work/$name.out" 2>&1); then
    fail "$name: the run ended with an error:"
    cat "$work/$name.out" >&2
    return 1
  fi
}
differences() { cmp -l "$work/original.img" "$work/$1.img" | awk '{print $1, $2, $3}' | tr '\n' ';'; }
expect_unchanged() { cmp -s "$work/original.img" "$work/$1.img" || fail "$1: the image changed: $(differences "$1")"; }

# From the MBR along the chain: the extended partition, its link, then a logical's boot sector.
run chain --view partition <<'SCRIPT'
expect " System ID  Boot   Starting      Ending     Relative   Number of" 1
expect " phys.sec:0         [CHS:0:0:1]" 3
expect " 0Ch FAT32x 80h    0  32  33     2 172  42       2048      40960 20.00 MiB" 4
expect " 05h DOSEXT 00h    5  57  53     8  40  32      83968      47104 23.00 MiB" 6
expect " Boot sector signature (0xAA55): AA55" 8
expect "View: Partitions Table" 24
key Down
key Down
key Enter
expect " Sectors 83968-131071 " 0
expect " phys.sec:83968 " 3
expect " 06h FAT16  00h" 4
key Down
key Enter
expect " Sectors 83968-131071 " 0
expect " phys.sec:106496 " 3
expect " 06h FAT16  00h    6 192  59     8  40  32       2048      22528 11.00 MiB" 4
key Enter
expect " Sectors 108544-131071 " 0
expect "View: FAT Boot" 24
expect " Volume Name             LOGICAL6" 19
expect " Hidden Sectors          108544" 13
key Alt+X
SCRIPT
expect_unchanged chain

# Enter on the FAT32 entry, then F7 through the templates of the same sector.
run templates --view partition <<'SCRIPT'
key Enter
expect " Sectors 2048-43007 " 0
expect "View: FAT32 Boot" 24
expect " OEM identifier          mkfs.fat" 2
expect " Total Sectors           40960" 8
key F7
expect "View: FAT32 Boot (Copy)" 24
key F7
expect "View: NTFS Boot" 24
expect " NotUsed(0x00800080)     0000013B" 15
key F7
expect "View: NTFS Boot (Copy)" 24
key F7
expect "View: FAT Boot" 24
expect " Drive Number " 15
key F7
expect "View: FAT32 Boot" 24
key Alt+X
SCRIPT
expect_unchanged templates

# The type of entry 0: Del, "b", Ctrl+W and Yes: one byte, and sfdisk reads type b.
run type --view partition <<'SCRIPT'
key Ctrl+E
key Del
type "b"
# While a field is edited it shows the text typed.
expect " b   FAT32  80h" 4
key Ctrl+W
expect "Sector 0 was modified."
key Enter
key Alt+X
SCRIPT
[ "$(differences type)" = "451 14 13;" ] || fail "type: cmp -l gives \"$(differences type)\""
sfdisk -d "$work/type.img" 2>/dev/null | grep -q "start=        2048, size=       40960, type=b, bootable" ||
  fail "type: sfdisk -d does not read type b"

# Typing inserts at the cursor: "b" before "C" gives BCh.
run insert --view partition <<'SCRIPT'
key Ctrl+E
type "b"
expect " bC  ???    80h" 4
key Ctrl+W
key Enter
key Alt+X
SCRIPT
[ "$(differences insert)" = "451 14 274;" ] || fail "insert: cmp -l gives \"$(differences insert)\""

# No on the save question, and No again when leaving: nothing is written.
run no --view partition <<'SCRIPT'
key Ctrl+E
key Del
type "7"
key Ctrl+W
expect "Sector 0 was modified."
key Tab
key Enter
expect " 7   NTFS   80h" 4
key Alt+X
expect "Sector 0 was modified."
key Tab
key Enter
SCRIPT
expect_unchanged no

# The FAT32 volume name (line 26 of the template): its bytes at 47h, and fsstat's label.
{
  for _ in $(seq 26); do echo "key Down"; done
  echo 'expect " Volume Name             VIEWS32"'
  echo 'key Ctrl+E'
  echo 'type "SALVAGED"'
  echo 'key Ctrl+W'
  echo 'expect "Sector 2048 was modified."'
  echo 'key Enter'
  echo 'key Alt+X'
} | run label --sector 2048 --view fat32boot
want=""
for i in $(seq 0 7); do
  old=$(printf '%o' "'$(printf 'VIEWS32 ' | cut -c$((i + 1)))")
  new=$(printf '%o' "'$(printf 'SALVAGED' | cut -c$((i + 1)))")
  [ "$old" = "$new" ] || want+="$((2048 * 512 + 0x47 + i + 1)) $old $new;"
done
[ "$(differences label)" = "$want" ] || fail "label: cmp -l gives \"$(differences label)\", not \"$want\""
# fsstat refuses a FAT32 boot sector with a 16-bit total, as mkfs.fat writes for this size; minfo reads it.
minfo -i "$work/label.img@@$((2048 * 512))" :: 2>/dev/null | grep -q 'disk label="SALVAGED   "' ||
  fail "label: minfo does not read the new label"

# A value that does not fit the field is refused: 300 sectors per cluster never becomes 44.
run refuse --sector 2048 --view fat32boot <<'SCRIPT'
key Down
key Down
key Ctrl+E
key Del
type "300"
key Down
key Ctrl+W
key Enter
key Alt+X
SCRIPT
[ "$(differences refuse)" = "$((2048 * 512 + 0x0D + 1)) 1 36;" ] ||
  fail "refuse: cmp -l gives \"$(differences refuse)\", not the 30 typed before the refused 300"

if [ "$failures" -ne 0 ]; then
  echo "$failures check(s) failed" >&2
  exit 1
fi
echo "partition table and boot sector view checks passed"
