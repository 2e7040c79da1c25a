#!/usr/bin/env bash
# The NTFS scan on a real terminal (tmux, 80x25), in English:
#     tmux_ntfs_scan.sh SALVAGE SCANPROBE
# Ctrl+O and a disk whose tables are gone, then Open > Scan for NTFS: Scan in the range dialog
# runs the scan while the program is idle, up to 100 %; the candidate row is the text scanprobe
# gives; Enter on it opens the volume (through the parameters dialog where it asks) into the
# files panel. The image is only read; Alt+X restores the terminal.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
command -v sfdisk >/dev/null 2>&1 || { echo "sfdisk is not installed: skipped"; exit 77; }

mkdir -p "$work/fixture"
bash "$here/../fixtures/build.sh" "$work/fixture" wiped.img >/dev/null || { echo "FAIL: the fixture failed" >&2; exit 1; }
image=$work/fixture/wiped.img
md5sum <"$image" >"$work/fixture/wiped.md5"
launch main 80 25 "cd '$work' && '$demo' --drive=D:'$work/fixture' e"
wait_for main "Alt+D: open disk" || { fail "the program did not start"; screen_of main >&2; }

t send-keys -t main C-o
expect_screen main "Open drive image" "Ctrl+O opens the image dialog"
t send-keys -t main -l 'D:\wiped.img'
t send-keys -t main Enter
expect_screen main "Sectors 0-262143" "the disk opens in the editor"
t send-keys -t main M-o Up Up Up Enter
expect_screen main "Set sectors range to scan" "Scan for NTFS asks for the range"
expect_screen main "Ending sector:     262143" "the whole disk is proposed"
t send-keys -t main Enter
expect_screen main "Scan for NTFS volumes" "Scan opens the scan window"
wait_for main "(100%)" || fail "the scan did not reach 100 %"
expect_screen main "Sectors scanned: 262144 (100%)" "the whole range was scanned"
expect_screen main "      0-133      4096  1024  4096   0     147456(2)" "the MFT's fragment is listed"
expect_screen main "      0-3        4096  1024     0   0     147456(2)" "the mirror's fragment is listed"

# The rows are scanprobe's candidate texts, in the same order.
"$probe" "$image" ntfs | cut -f5 | sed 's/^ *//' >"$work/rows"
[ "$(wc -l <"$work/rows")" -eq 1 ] || fail "scanprobe lists $(wc -l <"$work/rows") candidates, not 1"
screen_of main | grep -E '^║ +[0-9]+: +[0-9]+ +[0-9]+ +[0-9]+ ' | sed 's/^║ *//; s/ *[↑▒↓■] .*$//' >"$work/shown"
diff -u "$work/rows" "$work/shown" >&2 || fail "the window's rows are not scanprobe's"

t send-keys -t main Enter
wait_for main "MFT number" || wait_for main "Open NTFS volume" || fail "Enter on the candidate opened nothing"
if screen_of main | grep -q "Open NTFS volume"; then
  t send-keys -t main Enter
fi
expect_screen main "MFT number" "the candidate's volume opens in the files panel"
expect_screen main "Folders tree (all files)" "the volume's root is listed"
t send-keys -t main M-x
check_restored main 0
md5sum -c --status <(sed "s|-\$|$image|" "$work/fixture/wiped.md5") || fail "the image changed"

finish "tmux checks of the NTFS scan passed"
