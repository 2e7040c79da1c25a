#!/usr/bin/env bash
# Bracketed paste on a real terminal (tmux, 80x25): a paste with line ends into the file
# dialog's name presses no button and stays in the name, its line ends dropped; in the text
# view's edit mode the same line ends are typed as the characters they are (CR, LF); the
# image changed only where the paste was written.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
command -v sfdisk >/dev/null 2>&1 || { echo "sfdisk is not installed: skipped"; exit 77; }

bash "$here/scripts/open_image.fixture" "$work/fixture" >/dev/null || { echo "FAIL: the fixture failed" >&2; exit 1; }
start_on_fixture
paste() {
  t set-buffer -- "$1"
  t paste-buffer -p -r -t main
}

t send-keys -t main C-o
expect_screen main "Open drive image" "Ctrl+O opens the image dialog"
paste $'D:\\di\r\nsk\n.img'
expect_screen main "File name:D:\\disk.img " "the pasted name without its line ends"
expect_screen main "Open drive image" "the dialog stays open"
t send-keys -t main Enter
expect_screen main "Use larger size?" "Enter opens the pasted name"
t send-keys -t main Enter
expect_screen main "Use geometry from MBR?" "the geometry question"
t send-keys -t main Enter
expect_screen main "first sec.- last sec." "the Partitions dialog of a partitioned disk"
t send-keys -t main Escape
expect_screen main " Sectors 0-12287 " "the editor on the whole disk"
# Sector 0 opens as its partition table; the hex view of it, from its first byte.
expect_screen main " System ID  Boot   Starting" "sector 0 as its partition table"
t send-keys -t main F2 C-Home
expect_screen main " 0000: 00 00 00 00-00 00 00 00" "sector 0 in hex"

# Text view, edit mode: the paste is typed from the cursor, line ends as CR and LF.
t send-keys -t main F3
t send-keys -t main C-e
paste $'a\r\nb\tc'
expect_screen main " 0000: a♪◙b○c" "the pasted bytes in the text view"
t send-keys -t main F2
expect_screen main " 0000: 61 0D 0A 62-09 63 00 00" "the pasted bytes in hex"
# Ctrl+R reads the sector again: the image keeps what it had.
t send-keys -t main C-r
expect_screen main " 0000: 00 00 00 00-00 00 00 00" "the edit thrown away"

t send-keys -t main M-x
check_restored main 0
md5sum -c --status <(sed "s|-\$|$work/fixture/disk.img|" "$work/fixture/disk.md5") || fail "the image changed"

finish "tmux checks of bracketed paste passed"
