#!/usr/bin/env bash
# The Partitions dialog on a real terminal (tmux, 80x25), in English:
#     tmux_partitions.sh SALVAGE PARTPROBE
# Ctrl+O and the path of a partitioned image whose NTFS logical was deleted: after the geometry
# question (No: the geometry partprobe uses) the dialog opens by itself with the deep search on,
# and each of its rows is the text partprobe gives for that item, a label's escape byte shown as
# its glyph. Activate on the found volume asks before it writes; No leaves the image as it was.
# Alt+X restores the terminal.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
probe=$2
here=$(cd "$(dirname "$0")" && pwd)
command -v sfdisk >/dev/null 2>&1 || { echo "sfdisk is not installed: skipped"; exit 77; }

bash "$here/scripts/partitions_activate_no.fixture" "$work/fixture" >/dev/null ||
  { echo "FAIL: the fixture failed" >&2; exit 1; }
image=$work/fixture/dos-del6.img
# The FAT16 volume's label carries an escape sequence (clear the screen): it must reach the
# terminal as the glyphs of its bytes, never as the sequence.
python3 - "$image" <<'PY'
import sys
with open(sys.argv[1], "r+b") as f:
    f.seek(63 * 512)
    data = f.read(2 << 20)
    at = data.find(b"FAT16VOL   ")
    while at >= 0:
        f.seek(63 * 512 + at)
        f.write(b"F\x1b[2JVOL   ")
        at = data.find(b"FAT16VOL   ", at + 1)
PY
md5sum <"$image" >"$work/fixture/del6.md5"
start_on_fixture

open_image 'D:\dos-del6.img'
# No keeps the image's own geometry, the one partprobe lists with.
expect_screen main "Use geometry from MBR?" "the geometry question"
t send-keys -t main n
expect_screen main "first sec.- last sec." "the Partitions dialog opens by itself"
expect_screen main "[√] found" "the deep search is on"

# Every item's row text, as partprobe gives it, is one row of the dialog, in the same order.
"$probe" "$image" --level 2 | cut -f6 >"$work/rows"
[ "$(wc -l <"$work/rows")" -eq 8 ] || fail "partprobe lists $(wc -l <"$work/rows") items, not 8"
screen_of main | sed -n '7,18p' | sed 's/^║ //; s/ *[↑▒↓■] ║$//' | sed 's/ *$//' | head -n "$(wc -l <"$work/rows")" \
  >"$work/shown"
diff -u "$work/rows" "$work/shown" >&2 || fail "the dialog's rows are not partprobe's"
expect_screen main " F←[2JVOL    (?:) Pri.  FAT   (06)" "the label's escape byte shown as its glyph"

# Activate on the found NTFS volume (the sixth row below the disk), no save, as a logical disk,
# and No to the sectors to be written.
for _ in 1 2 3 4 5 6; do t send-keys -t main Down; done
expect_screen main " Sectors 112518-176714 " "the focus on the found volume shows its range"
t send-keys -t main M-a
expect_screen main "(•) Save current configuration to file" "the save question"
t send-keys -t main Tab Down
expect_screen main "(•) Do not save configuration" "no save chosen"
t send-keys -t main Enter
expect_screen main "(•) as logical disk in extended partition" "the kind of the new partition"
t send-keys -t main Enter
expect_screen main "112455, 32130." "the sectors to be written"
t send-keys -t main Enter
wait_for main "overwrote" && sleep 0.2
expect_not_screen main "overwrote" "No closes the question"
expect_screen main "found NTFS" "the volume is still a found one"
t send-keys -t main Escape
t send-keys -t main M-x
check_restored main 0
md5sum -c --status <(sed "s|-\$|$image|" "$work/fixture/del6.md5") || fail "the image changed"

finish "tmux checks of the Partitions dialog passed"
