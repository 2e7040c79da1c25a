#!/usr/bin/env bash
# The NTFS scan on a real terminal (tmux, 80x25), in English:
#     tmux_ntfs_scan.sh SALVAGE SCANPROBE
# Ctrl+O and a disk whose tables are gone, then Scan NTFS in the Partitions dialog runs the scan
# while the program is idle, up to 100 %; closed and opened again by Open > Scan for NTFS the
# window shows its candidate, whose row is the text scanprobe gives; Enter on it opens the volume
# (through the parameters dialog where it asks) into the files panel. The image is only read;
# Alt+X restores the terminal.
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
# Scan NTFS in the Partitions dialog scans the whole disk's row at once.
t send-keys -t main C-p
expect_screen main "Partitions" "Ctrl+P opens the Partitions dialog"
t send-keys -t main Home M-n
expect_screen main "Scan for NTFS volumes" "Scan NTFS opens the scan window"
expect_screen main "Scan range: 0 - 262143 (262144 sectors, 128 MiB)" "the row's range is scanned"
wait_for main "(100%)" || fail "the scan did not reach 100 %"
expect_screen main "Sectors scanned: 262144 (100%)" "the whole range was scanned"
# Closed, the window keeps what it found: Open > Scan for NTFS shows it again without a range.
t send-keys -t main Escape
for _ in $(seq 100); do screen_of main | grep -qF "Scan for NTFS volumes" || break; sleep 0.1; done
expect_not_screen main "Scan for NTFS volumes" "Esc closes the scan window"
t send-keys -t main M-o Up Up Up Enter
expect_screen main "Scan for NTFS volumes" "Open > Scan for NTFS opens the kept window"
expect_not_screen main "Set sectors range to scan" "a scan with a range asks for none"
expect_screen main "Sectors scanned: 262144 (100%)" "the kept scan is complete"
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
