#!/usr/bin/env python3
"""Damaged FAT volumes, built byte by byte, through fsprobe: chain loops, cross links, links
into clusters 0 and 1 and past the volume. Every command must end (no hang), with the error
code the engine gives on standard error and the data it can read:

    fat_damaged_test.py FSPROBE
"""
import os
import struct
import subprocess
import sys
import tempfile

BPS, CLUSTERS = 512, 5000
RESERVED, FATS, ROOT_ENTRIES = 1, 2, 512
SPF = (CLUSTERS + 2) * 2 // BPS + 1
ROOT_START = RESERVED + FATS * SPF
DATA_START = ROOT_START + ROOT_ENTRIES * 32 // BPS
TOTAL = DATA_START + CLUSTERS


def entry(name, attributes, cluster, size):
    return name.encode("ascii").ljust(11) + struct.pack("<BBBHHHHHHHI", attributes, 0, 0, 0, 0, 0, 0, 0, 0,
                                                         cluster, size)


def build(path):
    image = bytearray(TOTAL * BPS)
    struct.pack_into("<3s8sHBHBHHBHHHII", image, 0, b"\xeb\x3c\x90", b"MSWIN4.1", BPS, 1, RESERVED, FATS,
                     ROOT_ENTRIES, TOTAL, 0xF8, SPF, 63, 255, 0, 0)
    image[510:512] = b"\x55\xaa"
    fat = {0: 0xFFF8, 1: 0xFFFF}
    fat.update({10: 11, 11: 10})               # LOOP.BIN: 10, 11, 10, ...
    fat.update({20: 21, 21: 30, 25: 30, 30: 0xFFFF})  # CROSS1 and CROSS2 share cluster 30
    fat.update({40: 0})                        # ZERO.BIN links into a free entry
    fat.update({50: 51, 51: 50})               # LOOPDIR loops back to its start
    fat.update({60: 1})                        # INTO1.BIN links into cluster 1
    fat.update({70: 9999})                     # PAST.BIN links past the volume
    fat.update({4999: 5000, 5000: 0xFFFF})     # TAIL.BIN: two clusters next to the volume's end
    for copy in range(FATS):
        for n, v in fat.items():
            struct.pack_into("<H", image, (RESERVED + copy * SPF) * BPS + 2 * n, v)
    for c in list(range(2, 80)) + list(range(4998, CLUSTERS + 2)):
        image[(DATA_START + c - 2) * BPS:(DATA_START + c - 1) * BPS] = bytes([c & 0xFF]) * BPS
    root = [entry("LOOP    BIN", 0x20, 10, 4096), entry("CROSS1  BIN", 0x20, 20, 1536),
            entry("CROSS2  BIN", 0x20, 25, 1024), entry("ZERO    BIN", 0x20, 40, 1024),
            entry("ONE     BIN", 0x20, 1, 100), entry("INTO1   BIN", 0x20, 60, 1024),
            entry("PAST    BIN", 0x20, 70, 1024), entry("LOOPDIR    ", 0x10, 50, 0),
            entry("TAIL    BIN", 0x20, 4999, 3 << 20)]  # a size of 3 MiB, which the volume cannot hold
    for i, e in enumerate(root):
        image[ROOT_START * BPS + 32 * i:ROOT_START * BPS + 32 * i + 32] = e
    loopdir = [entry(".", 0x10, 50, 0), entry("..", 0x10, 0, 0), entry("INNER   TXT", 0x20, 20, 10), bytes(32)]
    for i, e in enumerate(loopdir):
        image[(DATA_START + 48) * BPS + 32 * i:(DATA_START + 48) * BPS + 32 * i + 32] = e
    with open(path, "wb") as f:
        f.write(image)


def clusters(*numbers):
    return b"".join(bytes([c & 0xFF]) * BPS for c in numbers)


def main(argv):
    probe = argv[1]
    failures = []
    with tempfile.TemporaryDirectory() as scratch:
        image = os.path.join(scratch, "damaged.img")
        build(image)
        with open(image, "rb") as f:
            before = f.read()
        # (arguments, exit status, standard output, text standard error must hold)
        cases = [
            (["chain", "10"], 1, None, "8006h"),
            (["chain", "50"], 1, None, "8006h"),
            (["chain", "20"], 0, b"20 2\n30 1\n", ""),
            (["chain", "25"], 0, b"25 1\n30 1\n", ""),
            (["chain", "40"], 0, b"40 1\n", ""),
            (["chain", "60"], 0, b"60 1\n", ""),
            (["chain", "70"], 0, b"70 1\n", ""),
            (["chain", "0"], 1, b"", "8004h"),
            (["cat", "LOOP.BIN"], 0, clusters(10, 11, 10, 11, 10, 11, 10, 11), ""),
            (["cat", "CROSS1.BIN"], 0, clusters(20, 21, 30), ""),
            (["cat", "CROSS2.BIN"], 0, clusters(25, 30), ""),
            (["cat", "ZERO.BIN"], 0, clusters(40, 41), ""),  # a chain cut short reads on contiguously
            (["cat", "INTO1.BIN"], 0, clusters(60, 61), ""),
            (["cat", "ONE.BIN"], 1, b"", "8005h"),
            # The chain and its contiguous growth end at the highest cluster: what is there, then
            # the error, not zeros up to the size.
            (["cat", "TAIL.BIN"], 1, clusters(4999, 5000, 5001), "8005h"),
            (["cat", "--id", "4999"], 1, clusters(4999, 5000, 5001), "8005h"),
            (["cat", "NONE.BIN"], 1, b"", "8005h"),
            (["ls"], 1, None, "8006h"),  # the looping folder is walked once and reported
        ]
        for args, status, out, err in cases:
            try:
                result = subprocess.run([probe, args[0], image, "0"] + args[1:], capture_output=True, timeout=60)
            except subprocess.TimeoutExpired:
                failures.append("%s: no end within 60 s" % args)
                continue
            stderr = result.stderr.decode("utf-8", "replace")
            if result.returncode != status:
                failures.append("%s: exit %d, not %d (%s)" % (args, result.returncode, status, stderr.strip()))
            if out is not None and result.stdout != out:
                failures.append("%s: output %r" % (args, result.stdout[:80]))
            if err and (err not in stderr or len(stderr.strip().splitlines()) != 1):
                failures.append("%s: standard error %r lacks %s" % (args, stderr, err))
        listing = subprocess.run([probe, "ls", image, "0"], capture_output=True, timeout=60).stdout.decode()
        if listing.count("LOOPDIR/INNER.TXT") != 1:
            failures.append("ls: the looping folder's entry is listed %d times" % listing.count("INNER.TXT"))
        with open(image, "rb") as f:
            if f.read() != before:
                failures.append("the image changed")
    for text in failures:
        print(text, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
