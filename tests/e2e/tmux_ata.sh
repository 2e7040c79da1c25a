#!/usr/bin/env bash
# The program on a real terminal (tmux, 80x25, the real clock), in English: Alt+D, the ATA
# interface with the configured positions only (the disk, the CD drive with its medium's
# name); the disk opened on its sector 0; then the CD opened with its track and label listed;
# Alt+X with the terminal restored and the images unchanged.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
command -v sfdisk >/dev/null 2>&1 && command -v xorriso >/dev/null 2>&1 ||
  { echo "sfdisk or xorriso is not installed: skipped"; exit 77; }

mapfile -t options < <(bash "$here/scripts/ata_drive.fixture" "$work/fixture") ||
  { echo "FAIL: the fixture failed" >&2; exit 1; }
# The scan of the eight positions: each position without a device waits out its identify
# time-out, which the real clock's CMOS seconds bound (a few seconds each).
wait_scan() {
  for _ in $(seq 900); do
    screen_of "$1" | grep -qF "Primary Slave" && return 0
    sleep 0.1
  done
  fail "$1: the ATA positions are not found"
  screen_of "$1" >&2
}
md5sum "$work/fixture/hd.img" "$work/fixture/t.iso" >"$work/images.md5"
launch main 80 25 "cd '$work' && '$demo' ${options[*]} e"
wait_for main "Alt+D: open disk" || { fail "the program did not start"; screen_of main >&2; }

t send-keys -t main M-d
expect_screen main "Select drive" "Alt+D opens the drive dialog"
t send-keys -t main M-a
wait_scan main
expect_screen main "Primary Master" "the disk at the primary master"
expect_not_screen main "Secondary" "positions without a device are not listed"
t send-keys -t main Down
expect_screen main "CD-ROM " "the CD drive's medium"
t send-keys -t main Up
t send-keys -t main Enter
expect_screen main "Direct access via ATA Interface" "the warning before direct access"
t send-keys -t main Enter
expect_screen main "Detect volumes letters?" "the drive letters question"
t send-keys -t main Escape
expect_screen main "Pri.  FAT   (06) 20.0 Mb" "the disk's partition"
t send-keys -t main Escape
expect_screen main " Sectors 0-131071 " "the editor on the whole disk"
expect_screen main "View: Partitions Table" "sector 0 as the partition table"
t send-keys -t main F2
t send-keys -t main C-Home
expect_screen main "ATA-SECTOR-ZERO" "sector 0's bytes"
t send-keys -t main M-x
check_restored main 0

launch cd 80 25 "cd '$work' && '$demo' ${options[*]} e"
wait_for cd "Alt+D: open disk" || { fail "the program did not start again"; screen_of cd >&2; }
t send-keys -t cd M-d
expect_screen cd "Select drive" "Alt+D opens the drive dialog"
t send-keys -t cd M-a
wait_scan cd
t send-keys -t cd Down
t send-keys -t cd Enter
expect_screen cd "Direct access via ATA Interface" "the warning before direct access"
t send-keys -t cd Enter
expect_screen cd "TESTVOL          CD track/session" "the CD's track with its label"
t send-keys -t cd Escape
expect_screen cd " phys.sec:0 " "the editor on the CD"
t send-keys -t cd M-x
check_restored cd 0
md5sum -c --status "$work/images.md5" || fail "an image changed"

finish "tmux checks of the ATA drives passed"
