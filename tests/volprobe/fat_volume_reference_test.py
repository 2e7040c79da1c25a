#!/usr/bin/env python3
"""Compares the FAT volume object, through volprobe, with the reference tools on every FAT
volume of the fixtures:

    fat_volume_reference_test.py VOLPROBE FIXTURES [IMAGE...]

- the listing of live items equals `fls -r -p -u`, in order;
- with -d, the listing holds every file and folder of `fls -r -p`: each folder's live items in
  fls's order, then its deleted ones in fls's order (the volume walks a folder twice, live
  entries first), and the deleted ones are those of `fls -r -p -d`;
- bad commands, missing images and sectors outside the volume fail with one line;
- the text of the first and last sector of each area (boot, each FAT copy, the fixed root, the
  data area) names the area `fsstat` gives for it, with the sector counted from the area's
  start (and the cluster from fsstat's cluster size).

Names are compared as the engine converts them to code page 866 (as_866 of the engine's test).
Exits 1 and names every difference when there is one.
"""
import os
import re
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing is written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fsprobe"))
from reference_lib import fail, main  # noqa: E402
from fat_reference_test import as_866, run, same_path  # noqa: E402


class Volume:
    def __init__(self, probe, image, offset):
        self.probe, self.image, self.offset = probe, image, offset
        self.name = "%s@%d" % (os.path.basename(image), offset)

    def volprobe(self, *args):
        return run([self.probe, self.image, str(self.offset)] + list(args))

    def ours(self, deleted):
        items = []
        for line in self.volprobe("ls", *(["-d"] if deleted else [])).splitlines():
            kind, ident, size, path = line.split("\t")
            items.append((kind, path))
        return items

    def fls(self, flag):
        items = []
        out = run(["fls", "-o", str(self.offset), "-r", "-p"] + ([flag] if flag else []) + [self.image])
        for line in out.splitlines():
            m = re.match(r"^([a-z-])/([a-z-]) (\* )?(\d+)(\(realloc\))?:\t(.*)$", line)
            if not m or m.group(1) in "v" or m.group(6).startswith("$OrphanFiles"):
                continue
            if m.group(6).endswith("(Volume Label Entry)"):
                continue
            kind = ("x" if m.group(3) else "") + ("d" if m.group(1) == "d" else "f")
            items.append((kind, as_866(m.group(6))))
        return items


def same(ours, theirs):
    return len(ours) == len(theirs) and all(k == l and same_path(p, q) for (k, p), (l, q) in zip(ours, theirs))


def panel_order(items):
    """fls's depth-first listing reordered as the volume walks: in each folder its live items,
    each followed by what lies below it, then its deleted ones the same way."""
    children = {}
    for kind, path in items:
        parent = path.rsplit("/", 1)[0] if "/" in path else ""
        children.setdefault(parent, []).append((kind, path))
    out = []

    def walk(folder):
        kids = children.get(folder, [])
        for item in [i for i in kids if not i[0].startswith("x")] + [i for i in kids if i[0].startswith("x")]:
            out.append(item)
            if item[0].endswith("d"):
                walk(item[1])
    walk("")
    return out


def compare_listing(v):
    live = v.ours(False)
    if not same(live, v.fls("-u")):
        fail(v.name, "live listing differs from fls -u:\n  ours: %s\n  fls:  %s" % (live, v.fls("-u")))
    every = v.ours(True)
    ref = panel_order(v.fls(""))
    if not same(every, ref):
        fail(v.name, "listing with -d differs from fls:\n  ours: %s\n  fls:  %s" % (every, ref))
    deleted = sorted(i for i in every if i[0].startswith("x"))
    if not same(deleted, sorted(v.fls("-d"))):
        fail(v.name, "deleted items differ from fls -d:\n  ours: %s\n  fls:  %s" % (deleted, sorted(v.fls("-d"))))


def compare_areas(v):
    fsstat = run(["fsstat", "-o", str(v.offset), v.image])

    def area(pattern):
        m = re.search(pattern, fsstat, re.M)
        return (int(m.group(1)), int(m.group(2))) if m else None

    cluster_size = int(re.search(r"^Cluster Size: (\d+)", fsstat, re.M).group(1))
    sector_size = int(re.search(r"^Sector Size: (\d+)", fsstat, re.M).group(1))
    per_cluster = cluster_size // sector_size
    reserved = area(r"^\* Reserved: (\d+) - (\d+)")
    expect = []  # (sector, text)
    if reserved:
        for s in reserved:
            expect.append((s, "vol.sec:%d BOOT sec:%d" % (s, s)))
    for n, (first, last) in enumerate((int(a), int(b)) for a, b in re.findall(r"^\* FAT \d+: (\d+) - (\d+)", fsstat, re.M)):
        for s in (first, last):
            expect.append((s, "vol.sec:%d FAT%d sec:%d" % (s, n + 1, s - first)))
    data = area(r"^\* Data Area: (\d+) - (\d+)")
    root = area(r"^\*\* Root Directory: (\d+) - (\d+)")
    clusters = area(r"^\*\* Cluster Area: (\d+) - (\d+)")
    fat32 = "FAT32" in re.search(r"^File System Type: (.*)$", fsstat, re.M).group(1)
    if not fat32:
        if root is None:
            fail(v.name, "fsstat names no root area")
        for s in root or ():
            expect.append((s, "vol.sec:%d ROOT sec:%d" % (s, s - root[0])))
    if clusters:
        first_cluster = int(re.search(r"^Total Cluster Range: (\d+) -", fsstat, re.M).group(1))
        for s in clusters:
            k = s - clusters[0]
            expect.append((s, "vol.sec:%d Clus:%d sec:%d" % (s, first_cluster + k // per_cluster, k % per_cluster)))
    if data is None or clusters is None or reserved is None or len(expect) < 6:
        fail(v.name, "fsstat names no areas")
    for sector, text in expect:
        ours = v.volprobe("describe", str(sector)).rstrip("\n")
        if ours != text:
            fail(v.name, "sector %d: %r, fsstat says %r" % (sector, ours, text))


def check_errors(v):
    """A bad command, a missing image, a sector past the volume and a sector that holds no boot
    sector each give one line on standard error and a non-zero status."""
    total = int(re.search(r"^Total Range: \d+ - (\d+)", run(["fsstat", "-o", str(v.offset), v.image]), re.M).group(1))
    for args in (["ls", "-x"], ["describe", str(total + 1)]):
        check_failure(v, [v.probe, v.image, str(v.offset)] + args)
    check_failure(v, [v.probe, v.image + ".missing", str(v.offset), "ls"])
    check_failure(v, [v.probe, v.image, str(v.offset + 1), "ls"])


def check_failure(v, args):
    result = subprocess.run(args, capture_output=True)
    lines = result.stderr.decode("utf-8", "replace").splitlines()
    if result.returncode == 0 or len(lines) != 1 or result.stdout:
        fail(v.name, "%s: status %d, stderr %r" % (" ".join(args[1:]), result.returncode, lines))


def check_volume(probe, image, offset):
    v = Volume(probe, image, offset)
    compare_listing(v)
    compare_areas(v)
    check_errors(v)


if __name__ == "__main__":
    sys.exit(main(sys.argv, __doc__, "fat-volumes.list", check_volume))
