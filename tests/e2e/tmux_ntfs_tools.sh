#!/usr/bin/env bash
# The NTFS write tools on a real terminal (tmux, 80x25), in English: Tools > NTFS Tools: >
# Create folder... in docs asks the name under the folder's path; Cancel writes nothing (the
# image keeps its checksum); a name typed and Ok makes the folder, listed when the files window
# opens again. Remove file/empty folder... on that empty folder asks about it, Cancel writes
# nothing, OK removes it. Copy/Overwrite file... over readme.txt: No and No write nothing, Yes
# overwrites it. Repair folder INDX-records...: Cancel writes nothing, OK rebuilds the index.
# The volume is sound for ntfsfix; Alt+X with the terminal restored.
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
t send-keys -t main Down Down Enter
expect_screen main ' \\docs\ ' "Enter lists docs"
t send-keys -t main M-t
expect_screen main "NTFS Tools:" "the Tools menu"
t send-keys -t main Up Enter
expect_screen main "Create folder..." "the NTFS Tools menu"
t send-keys -t main Down Enter
expect_screen main "Enter directory name to create in folder" "Create folder asks the name"
expect_screen main '"\\docs\"' "under the folder's path"
t send-keys -t main -l 'Cancelled'
t send-keys -t main Tab Tab Enter
expect_screen main "readme.txt                      13 " "Cancel goes back to the panel"
md5sum -c --status <(sed "s|-\$|$work/fixture/ntfs.img|" "$work/fixture/ntfs.md5") || fail "Cancel wrote to the image"
t send-keys -t main M-t
expect_screen main "NTFS Tools:" "the Tools menu again"
t send-keys -t main Enter Enter
expect_screen main "Enter directory name to create in folder" "Create folder asks again"
t send-keys -t main -l 'Made here'
t send-keys -t main Enter
expect_screen main "Made here                 [Folder] " "the folder listed in the panel opened again"
md5sum <"$work/fixture/ntfs.img" >"$work/made.md5"
# Remove on the new folder, the first row below [..] (the panel opens again on [..]): Cancel on the question writes nothing, OK removes it.
t send-keys -t main Down
t send-keys -t main M-t
expect_screen main "NTFS Tools:" "the Tools menu for Remove"
t send-keys -t main Enter Down Enter
expect_screen main 'Delete "Made here"?' "Remove asks about the row"
t send-keys -t main Tab Enter
sleep 0.5
md5sum -c --status <(sed "s|-\$|$work/fixture/ntfs.img|" "$work/made.md5") || fail "Cancel on Remove wrote to the image"
t send-keys -t main M-t
t send-keys -t main Enter Enter
expect_screen main 'Delete "Made here"?' "Remove asks again"
t send-keys -t main Enter
expect_screen main "readme.txt                      13 " "the panel opened again"
sleep 0.5
screen_of main | grep -q "Made here" && fail "the folder is still listed"

# Copy/Overwrite file... of a host readme.txt over docs' own: No to the overwrite and to the
# append writes nothing; Yes overwrites it.
mkdir -p "$work/fixture/add"
printf 'copied over\n' >"$work/fixture/add/readme.txt"
md5sum <"$work/fixture/ntfs.img" >"$work/removed.md5"
t send-keys -t main M-t
expect_screen main "NTFS Tools:" "the Tools menu for Copy"
t send-keys -t main Enter Up Up Enter
expect_screen main "Copy/Overwrite NT file" "Copy asks for the host file"
t send-keys -t main -l 'D:\add\readme.txt'
t send-keys -t main Enter
expect_screen main "Read data from file:" "the file chosen is confirmed"
t send-keys -t main Enter
expect_screen main "Enter file name to create in folder" "Copy asks the name"
t send-keys -t main Enter
expect_screen main "File exists already." "an existing name asks first"
t send-keys -t main n
expect_screen main "Append new data to the end of file?" "No asks about an append"
t send-keys -t main n
expect_screen main "readme.txt                      13 " "No and No go back to the panel"
md5sum -c --status <(sed "s|-\$|$work/fixture/ntfs.img|" "$work/removed.md5") || fail "No and No wrote to the image"
t send-keys -t main M-t
t send-keys -t main Enter Enter
expect_screen main "Copy/Overwrite NT file" "Copy asks again"
t send-keys -t main Enter
expect_screen main "Read data from file:" "the file chosen last is offered"
t send-keys -t main Enter
expect_screen main "Enter file name to create in folder" "Copy asks the name again"
t send-keys -t main Enter
expect_screen main "File exists already." "the name is asked about again"
t send-keys -t main y
expect_screen main "readme.txt                      12 " "Yes overwrites: the panel shows the new size"
# Repair folder INDX-records... on docs: Cancel writes nothing, OK rebuilds the index.
md5sum <"$work/fixture/ntfs.img" >"$work/copied.md5"
t send-keys -t main M-t
t send-keys -t main Enter Down Down Down Enter
expect_screen main "Repair folder" "Repair asks about the folder"
expect_screen main '"\\docs\"?' "by its path"
t send-keys -t main Tab Enter
sleep 0.5
md5sum -c --status <(sed "s|-\$|$work/fixture/ntfs.img|" "$work/copied.md5") || fail "Cancel on Repair wrote to the image"
t send-keys -t main M-t
t send-keys -t main Enter Enter
expect_screen main "Repair folder" "Repair asks again"
t send-keys -t main Enter
expect_screen main "readme.txt                      12 " "the panel opened again after the repair"

t send-keys -t main M-x
check_restored main 0
ntfsfix -n "$work/fixture/ntfs.img" 2>&1 | grep -q "processed successfully" || fail "ntfsfix finds the volume unsound"
ntfscat "$work/fixture/ntfs.img" /docs/readme.txt | cmp - "$work/fixture/add/readme.txt" || fail "readme.txt is not the copied file"
ntfscat "$work/fixture/ntfs.img" /docs/big.bin >/dev/null 2>&1 || fail "ntfscat does not find big.bin after the repair"
fls -r -p "$work/fixture/ntfs.img" | grep -q 'Cancelled' && fail "the cancelled name was made"
fls -r -p "$work/fixture/ntfs.img" | grep -qP '^-/d \* \d+-144-\d+:\tdocs/Made here$' || fail "fls does not list the folder deleted"

finish "tmux checks of the NTFS write tools passed"
