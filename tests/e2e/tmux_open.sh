#!/usr/bin/env bash
# The program on a real terminal (tmux, 80x25), in English: Ctrl+O, the path of a small MBR
# image and Enter; the geometry questions answered; the editor on sector 0; the physical pane
# and the status line turned on and off; PgDn to the next sector; Alt+X with the terminal
# restored and the image unchanged.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
command -v sfdisk >/dev/null 2>&1 || { echo "sfdisk is not installed: skipped"; exit 77; }

bash "$here/scripts/open_image.fixture" "$work/fixture" >/dev/null || { echo "FAIL: the fixture failed" >&2; exit 1; }
start_on_fixture

open_image 'D:\disk.img'
expect_screen main "Use larger size?" "the size question"
t send-keys -t main Enter
expect_screen main "Use geometry from MBR?" "the geometry question"
t send-keys -t main Enter
expect_screen main "first sec.- last sec." "the Partitions dialog of a partitioned disk"
t send-keys -t main Escape
expect_screen main " Sectors 0-12287 " "the editor on the whole disk"
expect_screen main " phys.sec:0         [CHS:0:0:1]" "the editor on sector 0"
expect_screen main " System ID  Boot   Starting" "sector 0 of a partitioned disk as its partition table"
# The hex view of it, from its first byte.
t send-keys -t main F2 C-Home
expect_screen main " 0000: 00 00 00 00-00 00 00 00" "F2 and Ctrl+Home: sector 0 in hex"
row0=$(screen_of main | sed -n 1p)
[[ "$row0" =~ ^\ Open\ \ Windows\ \ Tools\ \ Editor\ \ View\ \ Edit\ \ Help\  ]] ||
  fail "row 0 is not the editor's menu bar: \"$row0\""
# View > View context on and off, View > Status string on and off: each change shows at once,
# with no row left from the layout before it.
t send-keys -t main M-v
t send-keys -t main c
expect_row 17 '^║ +║$' "the splitter above the pane"
expect_row 18 '^║ phys\.sec:0 +\[CHS:0:0:1\] +↑║$' "the pane's header and its scroll bar"
expect_row 22 '^║ 0030: 00 .* ↓║$' "the pane's last row"
expect_row 16 '^║ 00D0: 00 .* ↓║$' "the viewer's last row above the splitter"
t send-keys -t main M-v
t send-keys -t main c
expect_row 18 '^║ 00F0: 00 .* ▒║$' "the viewer over the rows the pane left"
expect_row 22 '^║ 0130: 00 .* ↓║$' "the viewer's last row"
t send-keys -t main M-v
t send-keys -t main s
expect_row 21 '^║  Sec:0x00000000=0 ' "the status line"
expect_row 20 '^║ 0110: 00 .* ↓║$' "the viewer's last row above the status line"
t send-keys -t main M-v
t send-keys -t main s
expect_row 21 '^║ 0120: 00 .* ▒║$' "the viewer over the rows the status line left"
expect_row 22 '^║ 0130: 00 .* ↓║$' "the viewer's last row"

t send-keys -t main PageDown
t send-keys -t main PageDown
expect_screen main " phys.sec:1 " "PgDn reaches sector 1"

t send-keys -t main M-x
check_restored main 0
md5sum -c --status <(sed "s|-\$|$work/fixture/disk.img|" "$work/fixture/disk.md5") || fail "the image changed"

finish "tmux checks of opening an image passed"
