#!/usr/bin/env bash
# Opening a FAT32 folder of 20 000 files in the files panel against fls listing it, in the same
# run on the same image: the time from Enter on the folder's row to its rows shown in an 80 x 25
# tmux pane (the folder read, sorted and drawn), and a page down there (rows drawn again, the
# folder not read again); fls -p of that folder alone and fls -r -p of the whole volume. Best of
# three; the ratios are fls's time over ours (the goal is 1 or more). Not a test.
#
#   bench/fat_panel.sh [SALVAGE]
#
# Without SALVAGE a release build is made in build-bench/. The image is made once in
# BENCH_WORK (default build-bench/fat); BENCH_FILES sets the file count. Needs tmux, mtools
# and The Sleuth Kit.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/bench/timing.sh"
program=${1:-}
if [ -z "$program" ]; then
  cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSALVAGE_TESTS=OFF >/dev/null
  cmake --build "$root/build-bench" --target salvage -j 3 >/dev/null
  program=$root/build-bench/salvage
fi
program=$(realpath "$program")
for tool in tmux mkfs.fat mcopy fls; do
  command -v "$tool" >/dev/null || { echo "fat_panel.sh: needs $tool" >&2; exit 1; }
done
files=${BENCH_FILES:-20000}
work=$(realpath -m "${BENCH_WORK:-$root/build-bench/fat}")
mkdir -p "$work"
image=$work/folder.img
export MTOOLS_SKIP_CHECK=1

# One folder, BIG, of empty files with short names copied in a shuffled (but fixed) order, so
# that the panel sorts them rather than finds them in order.
if [ ! -f "$image" ] || [ "$(cat "$work/folder.stamp" 2>/dev/null)" != "$files" ]; then
  echo "making $image: $files files in /BIG ..." >&2
  rm -f "$image"
  truncate -s 64M "$image"
  mkfs.fat -F 32 -s 1 -i 20000000 "$image" >/dev/null
  mmd -i "$image" ::/BIG
  scratch=$(mktemp -d "$work/files-XXXXXX")
  (cd "$scratch" && for i in $(seq -f %05g 1 "$files"); do : >"F$i.TXT"; done &&
    ls | shuf --random-source=<(yes) | xargs sh -c 'mcopy -i "$0" "$@" ::/BIG/' "$image")
  rm -rf "$scratch"
  echo "$files" >"$work/folder.stamp"
fi

big=$(fls -p "$image" | awk -F'\t' '$2 == "BIG" { sub(/.* /, "", $1); sub(/:$/, "", $1); print $1 }')
listed=$(fls -p "$image" "$big" | grep -c 'F[0-9]*\.TXT$' || true)
[ "$listed" = "$files" ] || { echo "fat_panel.sh: fls lists $listed files in /BIG, not $files" >&2; exit 1; }
last=$(printf 'F%05d.TXT' "$files")

session=fat-panel-bench-$$
trap 'tmux kill-session -t "$session" 2>/dev/null || true' EXIT
# Waits until the pane shows Text; prints the seconds since Start.
wait_for() {
  local text=$1 start=$2
  for _ in $(seq 1 3000); do
    if tmux capture-pane -p -t "$session" 2>/dev/null | grep -qF -- "$text"; then
      awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f", b - a }'
      return 0
    fi
    sleep 0.005
  done
  echo "fat_panel.sh: the pane never showed $text" >&2
  tmux capture-pane -p -t "$session" >&2 || true
  return 1
}
# One run: the times of opening BIG and of a page down in it, "OPEN PAGE".
panel_once() {
  tmux new-session -d -s "$session" -x 80 -y 25 "cd '$work' && '$program' --drive=D:'$work' e"
  wait_for "Alt+D: open disk" "$EPOCHREALTIME" >/dev/null
  tmux send-keys -t "$session" C-o
  wait_for "Open drive image" "$EPOCHREALTIME" >/dev/null
  tmux send-keys -t "$session" -l 'D:\folder.img'
  tmux send-keys -t "$session" Enter
  wait_for "BIG                       [Folder]" "$EPOCHREALTIME" >/dev/null
  tmux send-keys -t "$session" Down
  local start=$EPOCHREALTIME open page
  tmux send-keys -t "$session" Enter
  open=$(wait_for "F00001.TXT" "$start")
  start=$EPOCHREALTIME
  tmux send-keys -t "$session" PageDown PageDown
  page=$(wait_for "F00015.TXT" "$start")
  tmux send-keys -t "$session" End
  wait_for "$last" "$EPOCHREALTIME" >/dev/null
  tmux send-keys -t "$session" M-x
  for _ in $(seq 1 200); do tmux has-session -t "$session" 2>/dev/null || break; sleep 0.01; done
  tmux kill-session -t "$session" 2>/dev/null || true
  echo "$open $page"
}

best_open="" best_page=""
for _ in 1 2 3; do
  read -r open page < <(panel_once)
  if [ -z "$best_open" ] || awk -v a="$open" -v b="$best_open" 'BEGIN { exit !(a < b) }'; then best_open=$open; fi
  if [ -z "$best_page" ] || awk -v a="$page" -v b="$best_page" 'BEGIN { exit !(a < b) }'; then best_page=$page; fi
done
fls_folder=$(best fls -p "$image" "$big")
fls_all=$(best fls -r -p "$image")
echo "a folder of $files files, goal ratio 1.00:"
printf '  fls -p (the folder)             %6.3f s\n' "$fls_folder"
printf '  fls -r -p (the volume)          %6.3f s\n' "$fls_all"
printf '  panel: Enter to rows shown      %6.3f s   ratio %s to the folder, %s to the volume\n' \
  "$best_open" "$(ratio "$fls_folder" "$best_open")" "$(ratio "$fls_all" "$best_open")"
printf '  panel: two pages down           %6.3f s   (rows drawn again, the folder not read)\n' "$best_page"
