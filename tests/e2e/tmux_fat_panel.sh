#!/usr/bin/env bash
# The FAT files panel on a real terminal (tmux, 80x25, extended keys on), in English: Ctrl+O on
# a bare FAT32 image opens the panel at the root; Enter goes into a folder, where the deleted
# file is drawn grey; Backspace and Enter on "[..]" come back; Enter on a file shows its bytes
# in the editor as icat reads them; Ctrl+Tab goes to the editor and Esc back to the panel; Alt+X
# restores the terminal and the image is unchanged.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
for tool in mkfs.fat mcopy icat fls; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

bash "$here/scripts/fat_panel.fixture" "$work/fixture" >/dev/null || { echo "FAIL: the fixture failed" >&2; exit 1; }
image=$work/fixture/fat32.img
# Ctrl+Tab reaches the program only with extended keys, which is a server option.
t new-session -d -s keys "sleep 600"
t set -s extended-keys on
start_on_fixture


open_image 'D:\fat32.img'
expect_screen main "Open FAT volume" "the boot sector's values wait for confirmation"
t send-keys -t main M-o
expect_row 2 'Name +Size +Last modified +Cluster' "the panel's header"
expect_row 3 '\[\.\.\]' "the parent row first"
expect_row 4 'DOCS +\[Folder\] 14\.11\.2023 22:13 +3' "the folder row"
expect_row 6 'README\.TXT +20 14\.11\.2023 22:13 +5' "the file row"

t send-keys -t main Down
t send-keys -t main Enter
expect_row 1 ' \\\\DOCS\\ ' "the folder's path in the title"
expect_row 5 'x _NE\.TXT +3000 ' "the deleted row"
# Grey on the panel's background: the row's cells are drawn in colour 7 (or its truecolor).
deleted=$(t capture-pane -e -p -t main | sed -n 6p)
kept=$(t capture-pane -e -p -t main | sed -n 5p)
[ "${deleted%%x _NE*}" != "${kept%%KEEP*}" ] || fail "the deleted row is drawn as a live one"

t send-keys -t main BSpace
expect_row 1 ' \\\\ ' "Backspace goes up to the root"
expect_row 4 'DOCS +\[Folder\]' "the root's rows again"
t send-keys -t main Enter
expect_row 1 ' \\\\DOCS\\ ' "Enter goes into the folder again"
t send-keys -t main Enter
expect_row 1 ' \\\\ ' "Enter on \"[..]\" goes up"

# Down twice from DOCS (focused again) reaches README.TXT.
t send-keys -t main Down
t send-keys -t main Down
t send-keys -t main Enter
expect_screen main 'File "README.TXT"' "the file in the editor"
# Its bytes as icat gives them, the rest of the sector zeros: two rows of "OFFS: " and four
# groups of four bytes.
inode=$(fls -p "$image" | awk -F'\t' '$2 == "README.TXT" { sub(/.* /, "", $1); sub(/:$/, "", $1); print $1 }')
hex=$( (icat "$image" "$inode"; head -c 32 /dev/zero) | head -c 32 | od -An -tx1 -v | tr -s ' \n' ' ' | tr a-f A-F)
read -r -a b <<<"$hex"
for row in 0 1; do
  o=$((row * 16))
  want=$(printf '%04X: ' "$o")"${b[*]:o:4}-${b[*]:o+4:4}-${b[*]:o+8:4}-${b[*]:o+12:4}"
  screen_of main | grep -qF -- "$want" || { fail "the editor does not show \"$want\""; screen_of main >&2; }
done

expect_row 0 '^ Open  Windows  Tools  Editor  Help ' "the panel stays the current pane"
t send-keys -t main C-Tab
expect_row 0 '^ Open  Windows  Tools  Editor  View  Edit  Help ' "Ctrl+Tab makes the editor current"
t send-keys -t main Escape
expect_row 0 '^ Open  Windows  Tools  Editor  Help ' "Esc gives the panel back"
t send-keys -t main Up
t send-keys -t main Up
t send-keys -t main Enter
expect_row 1 ' \\\\DOCS\\ ' "the panel takes the keys again"

t send-keys -t main M-x
check_restored main 0
md5sum -c --status <(sed "s|-\$|$image|" "$work/fixture/fat32.md5") || fail "the image changed"

finish "tmux checks of the FAT panel passed"
