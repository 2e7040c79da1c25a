#!/usr/bin/env bash
# The FAT scan on a real terminal (tmux, 80x25), in English:
#     tmux_fat_scan.sh SALVAGE SCANPROBE
# Ctrl+O and a disk whose tables are gone, then Open > Scan for FAT: Scan in the range dialog
# runs the scan while the program is idle, up to 100 %; the candidate rows are the texts
# scanprobe gives; Enter on the FAT32 candidate shows its parameters, and Ok opens its volume in
# the files panel. The image is only read; Alt+X restores the terminal.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
command -v sfdisk >/dev/null 2>&1 || { echo "sfdisk is not installed: skipped"; exit 77; }

mkdir -p "$work/fixture"
bash "$here/../fixtures/build.sh" "$work/fixture" wiped.img >/dev/null || { echo "FAIL: the fixture failed" >&2; exit 1; }
image=$work/fixture/wiped.img
md5sum <"$image" >"$work/fixture/wiped.md5"
start_on_fixture

open_image 'D:\wiped.img'
expect_screen main "Sectors 0-262143" "the disk opens in the editor"
t send-keys -t main M-o Up Up Enter
expect_screen main "Set sectors range to scan" "Scan for FAT asks for the range"
expect_screen main "Ending sector:     262143" "the whole disk is proposed"
t send-keys -t main Enter
expect_screen main "Scan for FAT volumes" "Scan opens the scan window"
wait_for main "(100%)" || fail "the scan did not reach 100 %"
expect_screen main "Sectors scanned: 262144 (100%)" "the whole range was scanned"

# The rows are scanprobe's candidate texts, in the same order.
"$probe" "$image" fat | cut -f5 | sed 's/^ *//' >"$work/rows"
[ "$(wc -l <"$work/rows")" -eq 2 ] || fail "scanprobe lists $(wc -l <"$work/rows") candidates, not 2"
screen_of main | grep -E '^║ +[0-9]+: +[0-9]+ +[0-9]+ (FAT|      )' | sed 's/^║ *//; s/ *[↑▒↓■] .*$//' >"$work/shown"
diff -u "$work/rows" "$work/shown" >&2 || fail "the window's rows are not scanprobe's"

t send-keys -t main Down Enter
expect_screen main "Open FAT volume" "Enter on the FAT32 candidate shows its parameters"
t send-keys -t main M-o
expect_screen main "Cluster" "Ok opens the candidate's volume in the files panel"
expect_screen main "DOCS" "the volume's root is listed"
t send-keys -t main M-x
check_restored main 0
md5sum -c --status <(sed "s|-\$|$image|" "$work/fixture/wiped.md5") || fail "the image changed"

finish "tmux checks of the FAT scan passed"
