#!/usr/bin/env python3
"""The NTFS volume scan against the reference tools, on one disk whose volume is lost.

    ntfs_scan_reference_test.py SCANPROBE FIXTURES IMAGE

The lost NTFS volume must be among the candidates at the start it had (the table of the
undamaged reference image), with fsstat's cluster and MFT record size, and with a size of
cluster size x (highest cluster any MFT record uses + 1), the least size its records show, taken
from istat over every record. Exit 77 when a reference tool is missing.
"""
import os
import re
import shutil
import subprocess
import sys

# image: (reference image, volume start); the undamaged image still has the volume intact.
VOLUMES = {
    "wiped.img": ("modern.img", 147456),
    "wiped-noboot.img": ("modern.img", 147456),  # the boot sector is gone, the MFT is not
    "over.img": ("modern.img", 147456),  # outside the table written over the old one
    # No table, a start on no track or 1 MiB boundary, both boot sectors zeroed.
    "lost-ntfs.img": ("ntfs-unaligned.img", 5001),
}


def run(*args):
    return subprocess.run(list(args), capture_output=True, text=True, check=True).stdout


def reference(image, start):
    text = run("fsstat", "-o", str(start), image)
    cluster = int(re.search(r"Cluster Size: (\d+)", text).group(1))
    record = int(re.search(r"Size of MFT Entries: (\d+)", text).group(1))
    last = int(re.search(r"^Range: \d+ - (\d+)", text, re.M).group(1))
    highest = 0
    for inode in range(0, last + 1):
        out = subprocess.run(["istat", "-o", str(start), image, str(inode)], capture_output=True, text=True)
        for line in out.stdout.splitlines():
            if re.fullmatch(r"[\d ]+", line.strip() or "x"):
                highest = max([highest] + [int(n) for n in line.split()])
    return cluster, record, highest


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    probe, fixtures, image = sys.argv[1:]
    if shutil.which("fsstat") is None or shutil.which("istat") is None:
        sys.exit(77)
    ref_image, start = VOLUMES[image]
    path = os.path.join(fixtures, image)
    if not os.path.exists(path) or not os.path.exists(os.path.join(fixtures, ref_image)):
        print("fixture missing: " + path)
        sys.exit(77)
    cluster, record, highest = reference(os.path.join(fixtures, ref_image), start)
    out = subprocess.run([probe, path, "ntfs"], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("scanprobe failed: " + out.stderr.strip())
    rows = [line.split("\t") for line in out.stdout.splitlines()]
    for row in rows:
        if row[0] != "NTFS" or len(row) != 5:
            sys.exit("not a candidate line: %r" % row)
    want = ["NTFS", str(start), str(cluster // 512 * (highest + 1)), str(cluster)]
    found = [row for row in rows if row[:4] == want]
    if not found:
        sys.exit("no candidate %s among:\n%s" % (want, out.stdout))
    fields = found[0][4].split()
    offset = str(start % (cluster // 512))
    if fields[1:4] != [str(cluster), str(record), str(cluster)] or fields[4] != offset:
        sys.exit("candidate row %r: want cluster %d, record %d, index %d bytes, offset %s" %
                 (found[0][4], cluster, record, cluster, offset))
    print("ok: %s %s" % (image, found[0][4]))


if __name__ == "__main__":
    main()
