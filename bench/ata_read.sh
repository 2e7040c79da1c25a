#!/usr/bin/env bash
# Sequential reads of a 1 GiB disk through the ATA method (diskprobe read A0: PIO blocks from
# the virtual ATA channel's data register, a string transfer a sector), against cat of the
# same file in the same run; the ratio cat / diskprobe (goal 0.8 or better).
#
#   bench/ata_read.sh [DISKPROBE]
BENCH_SPEC=A0 exec bash "$(dirname "$0")/bios_read.sh" "$@"
