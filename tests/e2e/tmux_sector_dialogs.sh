#!/usr/bin/env bash
# The sector range dialogs on a real terminal (tmux, 80x25), on the partitioned disk of 255
# heads and 63 sectors a track: Alt+P, a typed starting sector shown as cylinder, head and
# sector, He&x, "Partition..." with a row of the Partitions dialog, Esc; Copy sectors and
# Write to sectors closed with Esc. Nothing is written.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
for tool in sfdisk mkfs.fat mkntfs; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

# Waits up to 10 s for Text to leave the pane.
expect_gone() {
  local text=$1 what=$2
  for _ in $(seq 100); do
    screen_of main | grep -qF -- "$text" || return 0
    sleep 0.1
  done
  fail "main: $what: \"$text\" still shown"
}

bash "$here/scripts/partitions_dialog.fixture" "$work/fixture" >/dev/null 2>&1 || { echo "FAIL: the fixture failed" >&2; exit 1; }
launch main 80 25 "cd '$work' && '$demo' --drive=D:'$work/fixture' 'iniD:\\start.ini'"
wait_for main "Use geometry from MBR?" || { fail "the program did not start"; screen_of main >&2; }
t send-keys -t main Enter
expect_screen main "first sec.- last sec." "the Partitions dialog"
t send-keys -t main Escape

t send-keys -t main M-p
expect_screen main "Open sectors" "Alt+P: the Open sectors dialog"
expect_screen main "Ending Sector:    262143      16          81   1" "the last sector and its CHS form"
t send-keys -t main Tab DC
t send-keys -t main -l 16065
expect_screen main "Starting Sector:  16065       1           0    1" "16065 is cylinder 1, head 0, sector 1"
t send-keys -t main Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Tab Down
expect_screen main "Sectors range: [0..3FFFF]" "He&x: the range in hexadecimal"
expect_screen main "Starting Sector:  3EC1        1           0    1" "and the numbers"
t send-keys -t main Tab Space
expect_screen main "first sec.- last sec." "Partition...: the Partitions dialog"
t send-keys -t main Down Down Enter
expect_screen main "Ending Sector:    7D81        1           FE   3F" "the FAT16 row's range, in hexadecimal"
t send-keys -t main Escape
expect_gone "Open sectors" "Esc closes the dialog"

t send-keys -t main F10 Right Right Down Down Enter
expect_screen main "Write Object/Sectors to..." "Tools > Copy sectors"
t send-keys -t main Escape
expect_gone "Write Object/Sectors to..." "Esc closes it"
t send-keys -t main M-t Down Down Enter
expect_screen main "Write to sectors" "Tools > Write to Disk Sectors"
t send-keys -t main Escape
expect_gone "Write to sectors" "Esc closes it"

t send-keys -t main M-x
check_restored main 0
md5sum -c --status <(sed "s|-\$|$work/fixture/dos.img|" "$work/fixture/dos.md5") || fail "the image changed"

finish "tmux checks of the sector range dialogs passed"
