#!/usr/bin/env bash
# The program on a real terminal (tmux, 80x25), in English: Ctrl+O, the path of a small MBR
# image and Enter; the geometry questions answered; the editor on sector 0; PgDn to the next
# sector; Alt+X with the terminal restored and the image unchanged.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
command -v sfdisk >/dev/null 2>&1 || { echo "sfdisk is not installed: skipped"; exit 77; }

bash "$here/scripts/open_image.fixture" "$work/fixture" >/dev/null || { echo "FAIL: the fixture failed" >&2; exit 1; }
launch main 80 25 "cd '$work' && '$demo' --drive=D:'$work/fixture' e"
wait_for main "Alt+D: open disk" || { fail "the program did not start"; screen_of main >&2; }

t send-keys -t main C-o
expect_screen main "Open drive image" "Ctrl+O opens the image dialog"
t send-keys -t main -l 'D:\disk.img'
t send-keys -t main Enter
expect_screen main "Use larger size?" "the size question"
t send-keys -t main Enter
expect_screen main "Use geometry from MBR?" "the geometry question"
t send-keys -t main Enter
expect_screen main " Sectors 0-12287 " "the editor on the whole disk"
expect_screen main " phys.sec:0         [CHS:0:0:1]" "the editor on sector 0"
row0=$(screen_of main | sed -n 1p)
[[ "$row0" =~ ^\ Open\ \ Windows\ \ Tools\ \ Editor\ \ View\ \ Edit\ \ Help\  ]] ||
  fail "row 0 is not the editor's menu bar: \"$row0\""
t send-keys -t main PageDown
t send-keys -t main PageDown
expect_screen main " phys.sec:1 " "PgDn reaches sector 1"

t send-keys -t main M-x
check_restored main 0
md5sum -c --status <(sed "s|-\$|$work/fixture/disk.img|" "$work/fixture/disk.md5") || fail "the image changed"

finish "tmux checks of opening an image passed"
