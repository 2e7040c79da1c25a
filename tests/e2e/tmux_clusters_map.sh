#!/usr/bin/env bash
# The clusters map on a real terminal (tmux, 80x25): Alt+M on a FAT12 image opens the map under
# the files window after asking to gather the allocation; the chains show in their glyphs, the
# cursor's owner is named on the info line as it moves, Enter opens it in the editor, and Alt+M
# there shows the map again. Nothing is written.
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$1"
here=$(cd "$(dirname "$0")" && pwd)
for tool in mkfs.fat mcopy; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done

bash "$here/scripts/fat_clusters_map.fixture" "$work/fixture" >/dev/null 2>&1 || { echo "FAIL: the fixture failed" >&2; exit 1; }
before=$(md5sum <"$work/fixture/map.img")
start_on_fixture

open_image 'D:\map.img'
expect_screen main "Open FAT volume" "the boot sector's values wait for confirmation"
t send-keys -t main M-o
expect_screen main "View: FAT directory" "the volume opens on its root"

t send-keys -t main M-m
expect_screen main "Gather files allocation information?" "the map asks to gather the allocation"
t send-keys -t main Enter
expect_screen main "Clusters Map" "the map's window"
expect_screen main "║ //[∙►|[][]||∙∙∙" "the chains of clusters 0-11 in their glyphs"
expect_screen main "[0/716]" "the info line on cluster 0"
t send-keys -t main Right Right
expect_screen main '[2/716] File "E.BIN" vcn: 0' "the owner of cluster 2"
t send-keys -t main Right Right Right Right Right Right
expect_screen main '[8/716] File "E.BIN" vcn: 3' "its second fragment"
# The cells of the marked file (2-4, 8-9) are drawn in another colour than those of B.BIN (5).
line=$(screen_of main | grep -n -F "//[" | head -1 | cut -d: -f1)
t capture-pane -e -p -t main | sed -n "${line:-0}p" >"$work/map_row.txt"
python3 - "$work/map_row.txt" <<'PY' || fail "the marked file is drawn as the next one is"
import re, sys
row = open(sys.argv[1], encoding="utf-8").read().rstrip("\n")
colours, fg, bg = [], "", ""
for m in re.finditer(r"\x1b\[([0-9;]*)m|(.)", row):
    if m[1] is None:
        colours.append((fg, bg))
        continue
    codes = (m[1] or "0").split(";")
    while codes:
        c = codes.pop(0)
        if c in ("38", "48"):
            n = 4 if codes[:1] == ["2"] else 2
            value, codes = ";".join(codes[:n]), codes[n:]
            fg, bg = (value, bg) if c == "38" else (fg, value)
        elif c == "0":
            fg = bg = ""
        elif c == "39" or 30 <= int(c) <= 37 or 90 <= int(c) <= 97:
            fg = c
        elif c == "49" or 40 <= int(c) <= 47 or 100 <= int(c) <= 107:
            bg = c
# Cell i is cluster i - 2: 4 and 9 (E.BIN, marked) against 5 (B.BIN); 8 is the cursor.
sys.exit(0 if len(colours) > 12 and colours[6] == colours[11] != colours[7] else 1)
PY
t send-keys -t main Enter
expect_screen main 'File "E.BIN"' "Enter opens the marked file"
expect_screen main "eeeeeeee" "its data"
# Ctrl+M is Enter on a terminal; the headless run covers it. Alt+M from the editor shows the
# map again, now without asking: the allocation was gathered.
t send-keys -t main M-m
expect_screen main "[0/716]" "Alt+M from the editor: the map again"
expect_not_screen main "Gather files allocation information?" "no second question"

t send-keys -t main M-x
check_restored main 0
[ "$(md5sum <"$work/fixture/map.img")" = "$before" ] || fail "the image changed"

finish "tmux checks of the clusters map passed"
