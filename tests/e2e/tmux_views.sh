#!/usr/bin/env bash
# The structure views on a real terminal (tmux, 80x25): Ctrl+O on a partitioned image shows
# sector 0 as its partition table; Enter on the FAT32 entry shows its boot sector template,
# with the 16-bit total that FAT32 must not have in the mark colour; F7 steps to the next
# templates; Esc goes back, and Enter on the extended entry and on its link walks the chain.
# Nothing is written.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
for tool in sfdisk mkfs.fat mkntfs; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

mkdir -p "$work/fixture"
bash "$here/../fixtures/build.sh" "$work/fixture" views.img >/dev/null 2>&1 || { echo "FAIL: the fixture failed" >&2; exit 1; }
before=$(md5sum <"$work/fixture/views.img")
start_on_fixture

open_image 'D:\views.img'
# The geometry the table was written with may be offered; it is taken.
for _ in 1 2 3; do
  wait_for main " Sectors 0-" && break
  screen_of main | grep -qE "Use larger size\?|Use geometry from MBR\?" && t send-keys -t main Enter
done
# A partitioned disk opens with its Partitions dialog over the editor; Esc leaves it.
expect_screen main "Partitions Configuration" "the Partitions dialog"
t send-keys -t main Escape
expect_screen main " System ID  Boot   Starting      Ending     Relative   Number of" "sector 0 as a partition table"
expect_screen main " phys.sec:0 " "the table's sector"
expect_screen main " 0Ch FAT32x 80h" "the FAT32 entry, active"
expect_screen main "View: Partitions Table" "the view's caption"
expect_screen main "[Enter]: open partition  Ctrl+P: partitions dialog" "the entry's hint"

t send-keys -t main Enter
expect_screen main " Sectors 2048-43007 " "Enter opens the entry's sectors"
expect_screen main "View: FAT32 Boot" "as a FAT32 boot sector"
expect_screen main " OEM identifier          mkfs.fat" "the OEM name at column 25"
# The 16-bit total (40960) is marked; the reserved sectors are not.
coloured=$(t capture-pane -e -p -t main)
total=$(printf '%s\n' "$coloured" | grep -F "Total Sectors" | head -1 | sed 's/40960.*//; s/.*\x1b\[/\x1b[/')
reserved=$(printf '%s\n' "$coloured" | grep -F "Reserved Sectors" | head -1 | sed 's/32 .*//; s/.*\x1b\[/\x1b[/')
[ -n "$total" ] && [ "$total" != "$reserved" ] ||
  fail "the 16-bit total is drawn as the reserved sectors are: \"$total\" / \"$reserved\""

t send-keys -t main F7
expect_screen main "View: FAT32 Boot (Copy)" "F7: the FAT32 backup template"
t send-keys -t main F7
expect_screen main "View: NTFS Boot" "F7: the NTFS template"
expect_screen main " Total NTFS Sectors " "the NTFS fields"

t send-keys -t main Escape
expect_screen main " System ID  Boot   Starting" "Esc goes back to the table"
t send-keys -t main Down Down Enter
expect_screen main " Sectors 83968-131071 " "Enter on the extended entry"
expect_screen main " phys.sec:83968 " "its first table"
t send-keys -t main Down Enter
expect_screen main " phys.sec:106496 " "Enter on the link: the next table"
expect_screen main " Sectors 83968-131071 " "inside the extended partition"

t send-keys -t main M-x
check_restored main 0
[ "$(md5sum <"$work/fixture/views.img")" = "$before" ] || fail "the image changed"

finish "tmux checks of the structure views passed"
