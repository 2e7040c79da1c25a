#!/usr/bin/env bash
# Sequential reads of a 1 GiB disk through the BIOS method (diskprobe read B80 over --disk=),
# against cat of the same file in the same run. Prints both times (the best of five runs, from
# the page cache), the ratio cat / diskprobe (1.0 is cat's speed; goal 0.8 or better) and,
# with strace, the system calls and where the time goes.
#
#   bench/bios_read.sh [DISKPROBE]
#
# Without DISKPROBE a release build is made in build-bench/. BENCH_DIR names where the image
# goes (default: a temporary folder); BENCH_MIB its size in MiB (default 1024); BENCH_SPEC the
# device to read (default B80; bench/ata_read.sh gives A0, the same disk on the ATA ports).
set -euo pipefail
cd "$(dirname "$0")/.."
. bench/timing.sh
probe=$(bench_probe "${1:-}" diskprobe)
mib=${BENCH_MIB:-1024}
work=$(mktemp -d "${BENCH_DIR:-${TMPDIR:-/tmp}}/bios-read-XXXXXX")
trap 'rm -rf "$work"' EXIT

random_image "$work/disk.img" "$mib" 00000000000000000000000000000001
sectors=$((mib * 2048))
spec=${BENCH_SPEC:-B80}
cat "$work/disk.img" >/dev/null  # into the page cache

runs=5

"$probe" --disk="$work/disk.img" read "$spec" 0 "$sectors" | cmp -s - "$work/disk.img" ||
  { echo "diskprobe read other bytes" >&2; exit 1; }

cat_time=$(best cat "$work/disk.img")
probe_time=$(best "$probe" --disk="$work/disk.img" read "$spec" 0 "$sectors")
# The start-up alone (machine, identification, on the ATA ports the wait clock's calibration
# over four BIOS ticks): one sector read. The rate of the read itself leaves it out.
start_time=$(best "$probe" --disk="$work/disk.img" read "$spec" 0 1)
read_time=$(awk -v a="$probe_time" -v b="$start_time" 'BEGIN { printf "%.3f", a - b }')
echo "disk: $mib MiB"
echo "cat:                        ${cat_time} s"
echo "diskprobe read $spec:        ${probe_time} s   ratio $(ratio "$cat_time" "$probe_time")"
echo "  of which start-up:        ${start_time} s (a one-sector read)"
echo "  the read itself:          ${read_time} s   rate ratio $(ratio "$cat_time" "$read_time")"
echo "goal: ratio 0.8 or better"
echo "load average while timing: $(cut -d' ' -f1-3 /proc/loadavg)"
if command -v strace >/dev/null; then
  strace -c -f -o "$work/strace" "$probe" --disk="$work/disk.img" read "$spec" 0 "$sectors" >/dev/null 2>&1 || true
  # The ATA method reads the data register straight into the caller's buffer: no DOS buffer.
  case $spec in
    A*) echo "system calls of one run:" ;;
    *) echo "system calls of one run (the rest of the time is copies through the DOS buffer):" ;;
  esac
  awk 'NR > 2 && $NF != "total" && $1 ~ /^[0-9.]+$/ && $1 > 1 { print "  " $0 }' "$work/strace"
fi
# Where the read's time goes: the samples of one run under perf, less the start-up's (the
# calibration and the CMOS reads and delays it makes; the commands' own delays are a few
# thousand loops each), shared out over the read itself, per sector.
if command -v perf >/dev/null &&
  perf record -q -F 4999 -o "$work/perf.data" "$probe" --disk="$work/disk.img" read "$spec" 0 "$sectors" \
    >/dev/null 2>&1; then
  echo "where the read itself goes, per sector (perf samples of one run):"
  perf report -i "$work/perf.data" --no-children --sort sym -q -t '|' 2>/dev/null |
    awk -F'|' -v t="$read_time" -v n="$sectors" '
      $1 ~ /%/ {
        p = $1 + 0; s = $2
        if (s ~ /CalibrateAtaTimer|ReadCmosRegister|AtaDelay/) start += p
        else if (s ~ /^\[k\]|pread/) share["the kernel: page-cache copies (on its own workers when read ahead), system calls"] += p
        else if (s ~ /memmove|memcpy|memset/) share["copies in salvage (memmove, memset)"] += p
        else share["the rest: the method (ports, protocol), the disk layer, output"] += p
      }
      END {
        rest = 100 - start
        if (rest <= 0) exit
        for (g in share) printf "  %6.1f ns  %4.1f%%  %s\n", share[g] / rest * t * 1e9 / n, share[g] / rest * 100, g
      }' | sort -rn
fi
