#!/usr/bin/env python3
"""The FAT volume scan against the reference tools, on one disk whose volumes are lost.

    fat_scan_reference_test.py SCANPROBE FIXTURES IMAGE [VOLPROBE]

Every volume the table below names for IMAGE must be among the candidates, at the start, length,
cluster size and data start that fsstat gives of the undamaged volume (on the reference image,
which still has it). Every FAT volume testdisk's deeper search finds must be a candidate too.
With VOLPROBE, the volume opened at each found start whose boot sector survived lists what
`fls -r -p -u` lists of the undamaged volume.
Exit 77 when a reference tool is missing.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

# image: (reference image, [volume starts], whether testdisk's finds are checked)
VOLUMES = {
    "wiped.img": ("wiped.img", [2048, 47104], True),
    "lost-dos.img": ("lost-dos.img", [63, 32193], True),
    "lost-boot.img": ("wiped.img", [2048, 47104], True),  # the FAT32 boot sector is gone, its backup stays
    # The old FAT32 inside the new volume. The new one is empty: with no folder below a folder
    # there is nothing the scan could place it by, so testdisk's find of it is not asked for.
    "over.img": ("modern.img", [47104], False),
}


def fsstat(image, start):
    text = subprocess.run(["fsstat", "-o", str(start), image], capture_output=True, text=True, check=True).stdout
    end = int(re.search(r"Total Range: 0 - (\d+)", text).group(1))
    data = int(re.search(r"(?:Data Area|Cluster Area): (\d+)", text).group(1))
    root = re.search(r"^\*\* Root Directory: (\d+) - (\d+)", text, re.M)  # the fixed root area
    if root:
        data = int(root.group(2)) + 1
    cluster = int(re.search(r"Cluster Size: (\d+)", text).group(1))
    kind = re.search(r"File System Type: (FAT\d+)", text).group(1)
    return kind, end + 1, cluster, start + data


def candidates(probe, image):
    out = subprocess.run([probe, image, "fat"], capture_output=True, text=True)
    if out.returncode != 0:
        sys.exit("scanprobe failed: " + out.stderr.strip())
    rows = []
    for line in out.stdout.splitlines():
        kind, start, sectors, cluster, text = line.split("\t")
        data = int(text.split()[2])
        rows.append((kind, int(start), int(sectors), int(cluster), data))
    return rows


def testdisk_volumes(image):
    """(start, sectors) of every FAT volume testdisk's deeper search logs."""
    with tempfile.TemporaryDirectory() as work:
        copy = os.path.join(work, "disk.img")
        subprocess.run(["cp", "--sparse=always", image, copy], check=True)
        subprocess.run(["testdisk", "/log", "/cmd", copy, "partition_i386,analyze,search"], cwd=work,
                       capture_output=True, timeout=240)
        log = open(os.path.join(work, "testdisk.log"), errors="replace").read()
    found = set()
    for m in re.finditer(r"^\s+\*?\s*FAT(?:12|16|32)[^\n]*?\s(\d+)\s+(\d+)\s+(\d+)\s+\d+\s+\d+\s+\d+\s+(\d+)", log,
                         re.M):
        c, h, s, size = map(int, m.groups())
        found.add(((c * 255 + h) * 63 + s - 1, size))
    return found


def listing(command):
    """(kind, path) of every line of volprobe's ls, or fls's live listing."""
    out = subprocess.run(command, capture_output=True, text=True, errors="replace")
    if out.returncode != 0:
        return None
    items = []
    for line in out.stdout.splitlines():
        if command[0].endswith("fls"):
            m = re.match(r"^([a-z-])/([a-z-]) (\d+):\t(.*)$", line)
            if not m or m.group(1) == "v" or m.group(4).endswith("(Volume Label Entry)"):
                continue
            items.append(("d" if m.group(1) == "d" else "f", m.group(4)))
        else:
            kind, _, _, path = line.split("\t")
            items.append((kind, path))
    return items


def main():
    probe, fixtures, name = sys.argv[1:4]
    volprobe = sys.argv[4] if len(sys.argv) > 4 else None
    for tool in ("fsstat", "testdisk"):
        if shutil.which(tool) is None:
            print(tool + " is missing")
            return 77
    image = os.path.join(fixtures, name)
    reference, starts, against_testdisk = VOLUMES[name]
    rows = candidates(probe, image)
    failures = []
    for start in starts:
        kind, sectors, cluster, data = fsstat(os.path.join(fixtures, reference), start)
        want = (kind, start, sectors, cluster, data)
        if want not in rows:
            failures.append(f"{name}: no candidate {want}; candidates {rows}")
        if volprobe and reference == name:
            ours = listing([volprobe, image, str(start), "ls"])
            theirs = listing(["fls", "-o", str(start), "-r", "-p", "-u", os.path.join(fixtures, reference)])
            # Case apart: fls applies the lower-case flags of short names, which the volume's
            # listing does not show.
            fold = lambda items: None if items is None else [(k, p.upper()) for k, p in items]
            if ours is None or fold(ours) != fold(theirs):
                failures.append(f"{name}@{start}: the volume lists {ours}, fls {theirs}")
    listed = {(r[1], r[2]) for r in rows}
    for volume in sorted(testdisk_volumes(image) if against_testdisk else []):
        if volume not in listed:
            failures.append(f"{name}: testdisk finds the FAT volume {volume}, the scan does not")
    for failure in failures:
        print(failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
