#!/usr/bin/env bash
# The structure views on a real terminal (tmux, 80x25): a FAT16 root folder entry by entry, the
# hidden bit of one entry set with H in edit mode and written with Ctrl+W and Yes (cmp -l gives
# exactly that byte), then the MFT record view of an NTFS volume's first record with its header
# fields opened by Space; the terminal restored at the end.
#   tmux_views_test.sh VIEWERHOST
set -u
. "$(dirname "$0")/../tmux_lib.sh" "$(realpath "$1")"
for tool in mkfs.fat mcopy mkntfs; do
  command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed: skipped"; exit 77; }
done
export MTOOLS_SKIP_CHECK=1
mkfs.fat -C -F 16 -n TMUX -i 1234ABCD "$work/fat.img" 20480 >/dev/null
printf 'x' >"$work/one.txt"
mcopy -i "$work/fat.img" "$work/one.txt" ::ONE.TXT
cp "$work/fat.img" "$work/fat.orig"

launch fat 80 25 "cd '$work' && '$demo' fat.img --sector 84 --view fatdir"
wait_for fat " Name     Ext       Size   Cluster  Attrs   Modified          Created" ||
  { fail "the folder view did not start"; screen_of fat >&2; }
expect_screen fat "ONE      TXT          1         2 -----A" "the file's entry"
expect_screen fat "View: FAT directory" "the caption"
# Ctrl+E, down to ONE.TXT, right through name (8), extension (3), size (2) and cluster (2).
t send-keys -t fat C-e Down
for _ in $(seq 15); do t send-keys -t fat Right; done
t send-keys -t fat -l "h"
expect_screen fat "ONE      TXT          1         2 -H---A" "H sets the hidden bit"
t send-keys -t fat C-w
expect_screen fat "Sector 84 was modified." "Ctrl+W asks"
t send-keys -t fat Enter
sleep 0.3
want="$((84 * 512 + 32 + 11 + 1)) 40 42"
got=$(cmp -l "$work/fat.orig" "$work/fat.img" | awk '{print $1, $2, $3}')
[ "$got" = "$want" ] || fail "cmp -l gives \"$got\", not \"$want\""
t send-keys -t fat Escape
check_restored fat 0

truncate -s 8M "$work/ntfs.img"
mkntfs -F -Q -s 512 -c 512 "$work/ntfs.img" >/dev/null 2>&1
launch mft 80 25 "cd '$work' && '$demo' ntfs.img --sector 32 --view mft"
wait_for mft " MFT record: -1          /   2 sectors/ number: 0 (1)" ||
  { fail "the MFT record view did not start"; screen_of mft >&2; }
expect_screen mft "\$FILE_NAME: \"\$MFT\"" "the name of record 0"
t send-keys -t mft Space
expect_screen mft "file ID (\"FILE\"): FILE" "Space opens the header fields"
t send-keys -t mft Escape
check_restored mft 0

finish "structure view tmux checks passed"
