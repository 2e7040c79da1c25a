#!/usr/bin/env bash
# The FAT table view on a real terminal (tmux, 80x25): Ctrl+O on a bare FAT16 image, Alt+1
# shows the first FAT copy as FAT16 entries; F5 steps to FAT32, FAT12 and back; Enter on entry
# 2 opens cluster 2, C.TXT's first; Alt+X restores the terminal. Nothing is written.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
for tool in mkfs.fat mcopy; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

bash "$here/scripts/fat_table_view.fixture" "$work/fixture" >/dev/null 2>&1 || { echo "FAIL: the fixture failed" >&2; exit 1; }
start_on_fixture

open_image 'D:\fat.img'
expect_screen main "Open FAT volume" "the boot sector's values wait for confirmation"
t send-keys -t main M-o
expect_screen main "View: FAT directory" "the volume opens on its root folder"
t send-keys -t main M-1
expect_screen main "View: FAT16" "Alt+1: the first FAT in the FAT16 table view"
expect_screen main "vol.sec:4 FAT1 sec:0" "at the FAT's first sector"
# C.TXT's chain 2, 3, 4, 7, 8 and B.TXT's 5, 6 in the entries 2-8.
expect_screen main "     3     4     7     6 65535     8 65535" "the chains of C.TXT and B.TXT"
t send-keys -t main F5
expect_screen main "View: FAT32" "F5: FAT32 entries"
expect_screen main "4294967288" "the first two entries as one FAT32 value"
t send-keys -t main F5
expect_screen main "View: FAT12" "F5: FAT12 entries"
t send-keys -t main F5
expect_screen main "View: FAT16" "F5: back to FAT16"
t send-keys -t main Right Right Enter
expect_screen main "63 63 63 63" "Enter on entry 2 opens C.TXT's first cluster"

t send-keys -t main M-x
check_restored main 0
cmp -s "$work/fixture/fat.orig" "$work/fixture/fat.img" || fail "the image changed"

finish "tmux checks of the FAT table view passed"
