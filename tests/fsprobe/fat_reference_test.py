#!/usr/bin/env python3
"""Compares the FAT engine, through fsprobe, with the reference tools on every FAT volume of
the fixtures:

    fat_reference_test.py FSPROBE FIXTURES [IMAGE...]

- the listing, live and with deleted entries, equals `fls -r -p` (and its -u and -d parts);
- every file's data equals `icat` and `mcopy` (deleted ones: `icat -r`), by path and by id;
- every chain equals the sectors `istat` gives, the FAT's runs equal `fsstat`'s FAT CONTENTS, the
  layout equals `fsstat`'s and the cluster count `fsck.fat -n`'s; the folder map equals `istat`;
- the label equals `mlabel -s` and `fatlabel`;
- the image's checksum is the same after all of it.

Names are compared as the engine converts them to code page 866 (as_866).
Exits 1 and names every difference when there is one.
"""
import os
import re
import struct
import subprocess
import sys

sys.dont_write_bytecode = True  # nothing is written beside the sources
from reference_lib import fail, main  # noqa: E402


def run(args, binary=False, check=True):
    result = subprocess.run(args, capture_output=True)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                   result.stderr.decode("utf-8", "replace")))
    return result.stdout if binary else result.stdout.decode("utf-8")


# The engine's table of code page 866 in Unicode: the standard mapping of 80h-FFh, except that
# FBh stands for U+2207.
UNICODE_866 = {ord(c): 0x80 + i for i, c in enumerate(bytes(range(0x80, 0x100)).decode("cp866"))}
del UNICODE_866[0x221A]
UNICODE_866[0x2207] = 0xFB


def as_866(name):
    """A long name as the engine shows it, converted unit by unit: a UTF-16 unit below U+0100 is
    the byte of its low half (so é is code page 866's щ), a unit of the table is its byte, any
    other is "." (so a character outside the basic plane, two units, is "..")."""
    encoded = name.encode("utf-16-le")
    units = struct.unpack("<%dH" % (len(encoded) // 2), encoded)
    return bytes(u if u < 0x100 else UNICODE_866.get(u, 0x2E) for u in units).decode("cp866")


class Volume:
    def __init__(self, probe, image, offset):
        self.probe, self.image, self.offset = probe, image, offset
        self.name = "%s@%d" % (os.path.basename(image), offset)
        self.info = dict(line.split(" ", 1) for line in self.fsprobe("info").splitlines())
        self.bps = int(self.info["bytes-per-sector"])
        self.spc = int(self.info["sectors-per-cluster"])
        self.data_start = int(self.info["data-start"])

    def fsprobe(self, *args, binary=False, check=True):
        return run([self.probe, args[0], self.image, str(self.offset)] + list(args[1:]), binary, check)

    def tsk(self, tool, *options, inode=None, binary=False):
        return run([tool, "-o", str(self.offset)] + list(options) + [self.image] +
                   ([str(inode)] if inode is not None else []), binary)

    def cluster_sectors(self, cluster):
        first = self.data_start + (cluster - 2) * self.spc
        return list(range(first, first + self.spc))

    def ours(self, deleted):
        items = []
        for line in self.fsprobe("ls", *(["-d"] if deleted else [])).splitlines():
            kind, ident, size, path = line.split("\t")
            items.append((kind, int(ident), int(size), path))
        return items

    def reference(self, flag):
        """fls -r -p with FLAG ("", "-u" or "-d"): (kind, inode, path in 866, path) per file and
        folder."""
        items = []
        for line in self.tsk("fls", "-r", "-p", *([flag] if flag else [])).splitlines():
            m = re.match(r"^([a-z-])/([a-z-]) (\* )?(\d+)(\(realloc\))?:\t(.*)$", line)
            if not m or m.group(1) in "v" or m.group(6).startswith("$OrphanFiles"):
                continue
            if m.group(6).endswith("(Volume Label Entry)"):
                continue
            kind = ("x" if m.group(3) else "") + ("d" if m.group(1) == "d" else "f")
            items.append((kind, int(m.group(4)), as_866(m.group(6)), m.group(6)))
        return items


# fls cuts long names at this many characters; a name of ours that begins with the cut one is
# the same name.
TSK_NAME_LIMIT = 195


def same_path(ours, theirs):
    a, b = ours.split("/"), theirs.split("/")
    return len(a) == len(b) and all(x == y or (len(y) == TSK_NAME_LIMIT and x.startswith(y)) for x, y in zip(a, b))


def same_listing(ours, theirs):
    return len(ours) == len(theirs) and all(k == l and same_path(p, q) for (k, p), (l, q) in zip(ours, theirs))


def compare_listing(v):
    live, every = v.ours(False), v.ours(True)
    for label, ours, ref in (("live", live, v.reference("-u")), ("all", every, v.reference("")),
                             ("deleted", [i for i in every if i[0].startswith("x")], v.reference("-d"))):
        a = [(k, p) for k, _, _, p in ours]
        b = [(k, p) for k, _, p, _ in ref]
        if not same_listing(a, b):
            fail(v.name, "listing (%s) differs from fls:\n  ours: %s\n  fls:  %s" % (label, a, b))
    # Our paths to fls's inodes and paths.
    ref = v.reference("")
    inodes = {}
    for (_, _, _, path), (_, inode, p, original) in zip(every, ref):
        if same_path(path, p):
            inodes[path] = (inode, original)
    return every, inodes


def compare_contents(v, every, inodes):
    for kind, ident, size, path in every:
        if kind.endswith("d"):
            continue
        deleted = kind.startswith("x")
        ours = v.fsprobe("cat", path, *(["-d"] if deleted else []), binary=True)
        if path not in inodes:
            fail(v.name, "%s: fls does not list it" % path)
            continue
        inode, original = inodes[path]
        icat = v.tsk("icat", *(["-r"] if deleted else []), inode=inode, binary=True)
        if ours != icat:
            fail(v.name, "%s: %d bytes differ from icat's %d" % (path, len(ours), len(icat)))
        if len(ours) != size:
            fail(v.name, "%s: %d bytes, the entry says %d" % (path, len(ours), size))
        # mtools keeps only 16 bits of a character outside the basic plane: it cannot name the file.
        if not deleted and all(ord(c) <= 0xFFFF for c in original):
            drive = "%s@@%d" % (v.image, v.offset * 512)
            # fls's name where ours has "." for what 866 lacks; ours where fls cut the name.
            name = original if as_866(original) == path else path
            if run(["mcopy", "-n", "-i", drive, "::" + name, "-"], binary=True) != ours:
                fail(v.name, "%s: differs from mcopy" % path)
            if size > 0 and v.fsprobe("cat", "--id", str(ident), binary=True) != ours:
                fail(v.name, "%s: cat --id %d gives other data" % (path, ident))


def istat_sectors(v, inode):
    out = v.tsk("istat", inode=inode)
    sectors = out.split("Sectors:", 1)[1] if "Sectors:" in out else ""
    return [int(s) for s in sectors.split() if s.isdigit() and int(s) != 0]


def our_chain(v, cluster):
    runs = [tuple(map(int, line.split())) for line in v.fsprobe("chain", str(cluster)).splitlines()]
    return [s for start, count in runs for c in range(start, start + count) for s in v.cluster_sectors(c)]


def compare_chains(v, every, inodes):
    for kind, ident, size, path in every:
        if kind.startswith("x") or ident == 0 or path not in inodes:
            continue
        ours = our_chain(v, ident)
        if kind == "f":
            ours = ours[:(size + v.bps - 1) // v.bps]
        ref = istat_sectors(v, inodes[path][0])
        if ours != ref:
            fail(v.name, "%s: chain sectors %s, istat %s" % (path, ours, ref))


def compare_layout(v):
    fsstat = v.tsk("fsstat")
    fat_runs = []
    for line in fsstat.split("FAT CONTENTS (in sectors)", 1)[1].splitlines():
        m = re.match(r"^(\d+)-(\d+) \((\d+)\) -> (\w+)$", line.strip())
        if m:
            fat_runs.append((int(m.group(1)), int(m.group(2)), m.group(4)))
    ours = []
    for line in v.fsprobe("fat").splitlines():
        start, count, nxt = map(int, line.split())
        first = v.cluster_sectors(start)[0]
        last = v.cluster_sectors(start + count - 1)[-1]
        target = "EOF" if nxt >= 0x0FFFFFF8 else str(v.cluster_sectors(nxt)[0]) if nxt >= 2 else "?"
        ours.append((first, last, target))
    if ours != fat_runs:
        fail(v.name, "FAT runs differ from fsstat:\n  ours: %s\n  fsstat: %s" % (ours, fat_runs))

    def field(pattern):
        m = re.search(pattern, fsstat, re.M)
        return int(m.group(1)) if m else None

    checks = [("FAT 0 start", field(r"^\* FAT 0: (\d+) -"), int(v.info["reserved"])),
              ("highest cluster", field(r"^Total Cluster Range: \d+ - (\d+)"), int(v.info["highest-cluster"])),
              ("cluster area", field(r"^\*+ Cluster Area: (\d+) -"), v.data_start)]
    if v.info["type"] == "FAT32":
        checks.append(("root", field(r"^\*+ Root Directory: (\d+) -"), int(v.info["root-start"])))
    else:
        checks.append(("root", field(r"^\*+ Root Directory: (\d+) -"), int(v.info["root-start"])))
        checks.append(("root end", field(r"^\*+ Root Directory: \d+ - (\d+)"), v.data_start - 1))
    for what, theirs, ours_value in checks:
        if theirs != ours_value:
            fail(v.name, "%s: fsstat %s, ours %s" % (what, theirs, ours_value))
    if v.offset == 0:
        m = re.search(r"(\d+)/(\d+) clusters", run(["fsck.fat", "-n", v.image], check=False))
        if not m or int(m.group(2)) != int(v.info["clusters"]):
            fail(v.name, "cluster count %s, fsck.fat %s" % (v.info["clusters"], m and m.group(2)))


def compare_label(v):
    out = run(["mlabel", "-s", "-i", "%s@@%d" % (v.image, v.offset * 512), "::"], check=False)
    m = re.search(r"Volume label is (.*?)\s*$", out, re.M)
    theirs = m.group(1) if m else None
    result = subprocess.run([v.probe, "label", v.image, str(v.offset)], capture_output=True)
    ours = result.stdout.decode("utf-8").strip() if result.returncode == 0 else None
    if ours != theirs:
        fail(v.name, "label %r, mlabel %r" % (ours, theirs))
    if v.offset == 0:
        fatlabel = run(["fatlabel", v.image], check=False).strip() or None
        if ours != fatlabel:
            fail(v.name, "label %r, fatlabel %r" % (ours, fatlabel))


def compare_map(v, every, inodes):
    lines = v.fsprobe("map").splitlines()
    for line in lines:
        parts = line.split("\t")
        path, runs = parts[0], [tuple(map(int, p.split())) for p in parts[1:]]
        if path == "" and v.info["type"] != "FAT32":
            if runs != [(0, 1)]:
                fail(v.name, "root entry of the map is %s" % runs)
            continue
        if path == "":
            continue
        ours = [s for start, count in runs for c in range(start, start + count) for s in v.cluster_sectors(c)]
        ref = istat_sectors(v, inodes[path][0])
        if ours != ref:
            fail(v.name, "map of %s: %s, istat %s" % (path, ours, ref))


def check_volume(probe, image, offset):
    v = Volume(probe, image, offset)
    every, inodes = compare_listing(v)
    compare_contents(v, every, inodes)
    compare_chains(v, every, inodes)
    compare_layout(v)
    compare_label(v)
    if os.path.basename(image) == "fat16.img":
        compare_map(v, every, inodes)


if __name__ == "__main__":
    sys.exit(main(sys.argv, __doc__, "fat-volumes.list", check_volume))
