#!/usr/bin/env bash
# The Select drive dialog on a real terminal (tmux, 80x25), in English: Alt+D lists the BIOS
# disks with their sizes, Parameters shows the geometry area and the dialog grows, the DOS
# interface lists the partition as D:, Enter opens the first BIOS disk on sector 0; Alt+X
# restores the terminal and leaves the images unchanged (they were opened read-only).
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
command -v sfdisk >/dev/null 2>&1 && command -v mkfs.fat >/dev/null 2>&1 ||
  { echo "sfdisk or mkfs.fat is not installed: skipped"; exit 77; }

mapfile -t disks < <(bash "$here/scripts/drive_dialog.fixture" "$work/fixture") ||
  { echo "FAIL: the fixture failed" >&2; exit 1; }
sum=$(cat "$work/fixture/hd.img" | md5sum)
launch main 80 25 "cd '$work' && '$demo' ${disks[*]} e"
wait_for main "Alt+D: open disk" || { fail "the program did not start"; screen_of main >&2; }

t send-keys -t main M-d
expect_screen main "Select drive" "Alt+D opens the dialog"
expect_screen main "Hard disk 0x80" "the first BIOS disk"
expect_screen main "Hard disk 0x81" "the second BIOS disk"
expect_screen main "Capacity: 64.00 MiB" "the focused disk's size"
t send-keys -t main Down
expect_screen main "Capacity: 5.00 GiB" "the second disk's size"
t send-keys -t main M-r
expect_screen main "Size in Sectors:   10485760" "the parameter area"
expect_screen main "Ext BIOS Service" "the access options"
row=$(screen_of main | grep -n "Select drive" | cut -d: -f1)
[ "$row" = 3 ] || fail "the grown dialog is not re-centred: its title on row $row"
t send-keys -t main M-d
expect_screen main "Logical disk D:" "the DOS drives"
t send-keys -t main M-b
expect_screen main "Hard disk 0x80" "the BIOS disks again"
t send-keys -t main Up
t send-keys -t main Enter
expect_screen main "Detect volumes letters?" "the drive-letter question of a BIOS disk"
t send-keys -t main n
expect_screen main "Partitions Configuration" "the disk's partitions"
t send-keys -t main Escape
expect_screen main " Sectors 0-131071 " "the editor on the whole disk"
expect_screen main " phys.sec:0         [CHS:0:0:1]" "the editor on sector 0"

t send-keys -t main M-x
check_restored main 0
[ "$(cat "$work/fixture/hd.img" | md5sum)" = "$sum" ] || fail "the image changed"

finish "tmux checks of the Select drive dialog passed"
