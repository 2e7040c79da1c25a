#!/usr/bin/env bash
# Recovery on a real terminal (tmux, 80x25), in English: in the FAT panel of a bare FAT32 image,
# Ctrl+U on a folder opens the options with folders on, Next gives the destination dialog on
# the current folder, Ok copies and shows the summary; the folder and its file are there with
# icat's bytes, the terminal is restored and the image is unchanged.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
for tool in mkfs.fat mcopy icat fls; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

bash "$here/scripts/fat_recover.fixture" "$work/fixture" >/dev/null || { echo "FAIL: the fixture failed" >&2; exit 1; }
image=$work/fixture/fat32.img
mkdir "$work/out"
launch main 80 25 "cd '$work/out' && '$demo' --drive=D:'$work/fixture' e"
wait_for main "Alt+D: open disk" || { fail "the program did not start"; screen_of main >&2; }

open_image 'D:\fat32.img'
expect_screen main "Open FAT volume" "the boot sector's values wait for confirmation"
t send-keys -t main M-o
expect_screen main "DOCS" "the panel's rows"
t send-keys -t main Down
t send-keys -t main C-u
expect_screen main "Recovery to file/folder" "Ctrl+U opens the options"
expect_screen main "[√] Process folders" "folders are on for one folder"
t send-keys -t main Enter
expect_screen main 'Save "DOCS"' "the destination dialog names the folder"
t send-keys -t main Enter
expect_screen main "Saved 1 file(s), 70000 bytes" "the summary"
t send-keys -t main Enter

inode=$(fls -r -p "$image" | awk -F'\t' '$2 == "DOCS/KEEP.BIN" { sub(/.* /, "", $1); sub(/:$/, "", $1); print $1 }')
cmp -s "$work/out/DOCS/KEEP.BIN" <(icat "$image" "$inode") || fail "DOCS/KEEP.BIN differs from icat's"

t send-keys -t main M-x
check_restored main 0
md5sum -c --status <(sed "s|-\$|$image|" "$work/fixture/fat32.md5") || fail "the image changed"

finish "tmux checks of recovery passed"
