#!/usr/bin/env bash
# The sector view on a real terminal (tmux, 80x25) over the 64-sector pattern image: the header
# and the caption, F3 and F2, the encoding menu changing the caption, one typed byte written with
# Ctrl+W and Yes (cmp -l prints exactly one line), then No on the leave question after another
# edit, and the terminal restored at the end; then the partition table view on a small
# partitioned image, Enter on its entry and F7.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$(realpath "$1")"
here=$(dirname "$(realpath "$0")")
command -v python3 >/dev/null 2>&1 || { echo "python3 is not installed: skipped"; exit 77; }
bash "$here/make_pattern.sh" "$work/original.img" || exit 1
cp "$work/original.img" "$work/disk.img"

launch viewer 80 25 "cd '$work' && '$demo' disk.img"
wait_for viewer "phys.sec:0         [CHS:0:0:1]" || { fail "the viewer did not start"; screen_of viewer >&2; }
expect_screen viewer "View: OEM-DOS (=0  |+0  )" "the caption names the encoding and the byte"

t send-keys -t viewer F3
expect_screen viewer " 0040: @ABCDEFGHIJKLMNO" "F3 shows the text view"
t send-keys -t viewer F2
expect_screen viewer " 0010: 10 11 12 13-14" "F2 shows the hex view again"

t send-keys -t viewer F8
expect_screen viewer "Unicode (Russian)" "F8 opens the encoding menu"
t send-keys -t viewer Down Enter
expect_screen viewer "View: CP-1251 (=0" "the menu's choice shows in the caption"
t send-keys -t viewer F8
t send-keys -t viewer Up Enter
expect_screen viewer "View: OEM-DOS (=0" "back to OEM-DOS"

t send-keys -t viewer C-e
t send-keys -t viewer -l "41"
expect_screen viewer " 0000: 41 00 00 00" "a typed byte"
t send-keys -t viewer C-w
expect_screen viewer "Sector 0 was modified." "Ctrl+W asks"
t send-keys -t viewer Enter
expect_screen viewer "View: OEM-DOS (=0  |+0  )" "Yes writes; the cursor is on the next byte"
sleep 0.3
changes=$(cmp -l "$work/original.img" "$work/disk.img" | wc -l)
[ "$changes" = 1 ] || fail "cmp -l gives $changes lines after one byte was written"

# Another edit, then leaving with No: nothing more is written.
t send-keys -t viewer -l "7"
t send-keys -t viewer M-x
expect_screen viewer "Cancel" "leaving asks Yes/No/Cancel"
t send-keys -t viewer Tab Enter
check_restored viewer 0
changes=$(cmp -l "$work/original.img" "$work/disk.img" | wc -l)
[ "$changes" = 1 ] || fail "cmp -l gives $changes lines after No"

# --view partition on a small partitioned image: the table, Enter on its entry, F7.
if command -v sfdisk >/dev/null 2>&1; then
  truncate -s 4M "$work/table.img"
  printf 'label: dos\nstart=2048, size=4096, type=c\n' | sfdisk -q "$work/table.img" >/dev/null
  launch table 80 25 "cd '$work' && '$demo' table.img --view partition"
  wait_for table "System ID  Boot   Starting" || { fail "the partition table view did not start"; screen_of table >&2; }
  expect_screen table " 0Ch FAT32x 00h" "the entry"
  t send-keys -t table Enter
  expect_screen table "View: FAT32 Boot" "Enter: the entry's boot sector template"
  t send-keys -t table F7
  expect_screen table "View: FAT32 Boot (Copy)" "F7: the next template"
  t send-keys -t table M-x
  check_restored table 0
fi

finish "viewerhost tmux checks passed"
