#!/usr/bin/env bash
# diskprobe copy against dd and cmp: sector ranges written to a file equal dd's, a copy to a
# second image changes only the target range, and a target that is the image being read, or
# sectors of it that overlap the range, is refused with one error line and leaves it as it was.
set -u
probe=$(realpath "$1")
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
failures=0

fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

openssl enc -aes-128-ctr -nosalt -K "$(printf '%032x' 9)" -iv 0 </dev/zero 2>/dev/null | head -c $((300 * 512)) >"$work/a.img"
sum_a=$(md5sum <"$work/a.img")

# 1. To a file: one sector, a range over several 32 KiB chunks, the last sector.
while read -r first count; do
  timeout 60 "$probe" copy "$work/a.img" "$first" "$count" "$work/out.bin" 2>"$work/err" ||
    fail "copy $first $count: $(cat "$work/err")"
  cmp -s "$work/out.bin" <(dd if="$work/a.img" bs=512 skip="$first" count="$count" 2>/dev/null) ||
    fail "copy $first $count differs from dd"
done <<'CASES'
0 1
7 250
299 1
CASES

# 2. To a second image: only the target range changes.
truncate -s $((200 * 512)) "$work/b.img"
timeout 60 "$probe" copy "$work/a.img" 10 100 --to "$work/b.img" 50 2>"$work/err" || fail "copy --to: $(cat "$work/err")"
cmp -s <(dd if="$work/b.img" bs=512 skip=50 count=100 2>/dev/null) <(dd if="$work/a.img" bs=512 skip=10 count=100 2>/dev/null) ||
  fail "the target range is not the source range"
changed=$(cmp -l <(head -c $((200 * 512)) /dev/zero) "$work/b.img" | awk '$1 <= 50 * 512 || $1 > 150 * 512' | wc -l)
[ "$changed" -eq 0 ] || fail "$changed bytes changed outside the target range"

# 3. Refusals: the image being read as the target file, overlapping sectors of it, a range past
#    the end; each one error line, and the image unchanged.
while read -r what args; do
  # shellcheck disable=SC2086
  timeout 60 "$probe" copy "$work/a.img" $args >"$work/out" 2>"$work/err"
  status=$?
  [ "$status" -ne 0 ] && [ "$(wc -l <"$work/err")" -eq 1 ] || fail "$what: exit $status, $(cat "$work/err")"
done <<CASES
same-file 0 10 $work/a.img
overlap 10 20 --to $work/a.img 25
past-end 290 20 $work/out.bin
CASES
[ "$(md5sum <"$work/a.img")" = "$sum_a" ] || fail "a refused copy changed the image"
# Apart from each other, ranges of the same image may be copied.
timeout 60 "$probe" copy "$work/a.img" 0 10 --to "$work/a.img" 100 2>"$work/err" || fail "copy inside one image: $(cat "$work/err")"
cmp -s <(dd if="$work/a.img" bs=512 skip=100 count=10 2>/dev/null) <(dd if="$work/a.img" bs=512 count=10 2>/dev/null) ||
  fail "the copy inside one image differs"

[ "$failures" -eq 0 ] && echo "diskprobe copy: all checks passed"
exit $((failures > 0))
