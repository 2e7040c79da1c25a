#!/usr/bin/env bash
# The NTFS panel on a real terminal (tmux, 80x25), in English: Ctrl+O on a bare NTFS image opens
# its volume and files panel; Enter into a folder and back up onto it; Ctrl+Enter shows a file's
# MFT record; the parent row of the root reads every record into the tree, where the folder
# with deleted files is marked; Alt+X with the terminal restored and the image unchanged.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
command -v mkntfs >/dev/null 2>&1 && command -v ntfs-3g >/dev/null 2>&1 || { echo "no ntfs-3g: skipped"; exit 77; }

bash "$here/scripts/ntfs_panel.fixture" "$work/fixture" >/dev/null || { echo "no mount for the fixture: skipped"; exit 77; }
start_on_fixture

open_image 'D:\ntfs.img'
expect_screen main "Open NTFS volume" "the volume's parameters to confirm"
t send-keys -t main Enter
expect_screen main "[Folders tree (all files)]" "the panel at the root"
expect_screen main "(MFT 0)" "MFT record 0 in the editor"
t send-keys -t main Down Down Enter
expect_screen main ' \\docs\ ' "Enter lists docs"
expect_screen main "readme.txt                      13 " "the folder's files"
t send-keys -t main Down Down C-Enter
expect_screen main "(MFT 66)" "Ctrl+Enter shows readme.txt's record"
t send-keys -t main Up Up Enter
expect_screen main "[Folders tree (all files)]" "[..] goes back to the root"
t send-keys -t main Up Up Enter
expect_screen main "[Root directory]" "the top level shows the tree"
expect_screen main "[x] docs" "docs holds deleted files"
t send-keys -t main Down Down Down Enter
expect_screen main "x deleted2.bin               20000 " "the tree lists the deleted files"

t send-keys -t main M-x
check_restored main 0
md5sum -c --status <(sed "s|-\$|$work/fixture/ntfs.img|" "$work/fixture/ntfs.md5") || fail "the image changed"

finish "tmux checks of the NTFS panel passed"
