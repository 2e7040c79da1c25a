#!/usr/bin/env python3
"""Compares the NTFS volume object, through volprobe, with the reference tools on every NTFS
volume of the fixtures, and on the volume whose folder record was wiped:

    ntfs_volume_reference_test.py VOLPROBE FIXTURES [IMAGE...]

- the listing through the folder indexes equals `fls -r -p` (in any order), by type, MFT number and
  path (a hard link is one line per name; a named stream is no line, deleted entries neither);
- the folder tree built from every MFT record (ls -d) places each item under a folder that
  `istat` names as a parent of its record, lost folders at the top as "$Folder_N_$" with N
  that parent's number; it holds every deleted file of `fls -r -p -d` whose folder survives,
  at the same path, and every record fls lists;
- the text of sectors of $MFT, $MFTMirr, $LogFile and the boot sector names the cluster
  `fsstat` and `istat` give, and the MFT record stored there;
- bad commands and sectors outside the volume fail with one line;
- with IMAGE "ntfs-512.img:loop", a copy whose dir1 names its own dir1/sub as its parent gives
  a tree that ends, with no folder below itself.

Names are compared as the engine converts them to code page 866. Exits 1 and names every
difference when there is one.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fsprobe"))
from reference_lib import fail, main  # noqa: E402
from fat_reference_test import as_866, run  # noqa: E402

ROOT = 5
# Built beside the listed volumes but not listed: the reference tools cannot walk its wiped
# folder, so only this test takes it.
ORPHAN_IMAGE = "ntfs-orphan.img"
# The volume whose copy gets a folder loop: dir1 made a child of its own dir1/sub.
LOOP_SOURCE = "ntfs-512.img"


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
            items.append((kind, int(ident), path))
        return items

    def fls(self, *flags):
        items = []
        out = run(["fls", "-o", str(self.offset), "-r", "-p"] + list(flags) + [self.image])
        for line in out.splitlines():
            m = re.match(r"^([a-zV-])/([a-zV-]) (\* )?(\d+)[-\d]*(\(realloc\))?:\t(.*)$", line)
            if not m or m.group(1) == "V" or m.group(6).startswith("$OrphanFiles"):
                continue
            # A named stream stands for its file, which has a line of its own only when it has
            # unnamed data.
            name = m.group(6)
            folder, _, last = name.rpartition("/")
            name = (folder + "/" if folder else "") + last.split(":", 1)[0]
            kind = ("x" if m.group(3) else "") + ("d" if m.group(1) == "d" or m.group(2) == "d" else "f")
            item = (kind, int(m.group(4)), as_866(name))
            if item not in items[-4:]:
                items.append(item)
        return items

    def tsk(self, tool, *args):
        return run([tool, "-o", str(self.offset), self.image] + list(args))


def compare_live(v):
    # fls walks a folder's index blocks in its own order, not in name order: the lines are
    # compared as sets, with the count of each (a hard link in one folder is a line per name).
    ours, ref = sorted(v.ours(False)), sorted(i for i in v.fls() if not i[0].startswith("x"))
    if ours != ref:
        extra = [i for i in ours if i not in ref]
        missing = [i for i in ref if i not in ours]
        fail(v.name, "index listing differs from fls:\n  ours only: %s\n  fls only:  %s" % (extra[:20], missing[:20]))


def istat_parents(v, record):
    return {int(p) for p in re.findall(r"^Parent MFT Entry: (\d+)", v.tsk("istat", str(record)), re.M)}


def compare_tree(v):
    tree = v.ours(True)
    folders = {"": ROOT}
    for kind, ident, path in tree:
        if kind.endswith("d"):
            folders[path] = ident
    lost = {path: ident for path, ident in folders.items() if "/" not in path and path.startswith("$Folder_")}
    for path, ident in lost.items():
        if path != "$Folder_%d_$" % ident:
            fail(v.name, "lost folder %s has number %d" % (path, ident))
    records = sorted({ident for _, ident, path in tree if path not in lost})
    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        parents = dict(zip(records, pool.map(lambda r: istat_parents(v, r), records)))
    for kind, ident, path in tree:
        if path in lost:
            continue
        folder = path.rsplit("/", 1)[0] if "/" in path else ""
        if folder not in folders:
            fail(v.name, "%s: its folder is not in the tree" % path)
        elif folders[folder] not in parents[ident]:
            fail(v.name, "%s (%d) lies in %d, istat names %s" % (path, ident, folders[folder], sorted(parents[ident])))
    placed = set(tree)
    for kind, ident, path in v.fls("-d"):
        if "/" in path and path.rsplit("/", 1)[0] not in folders:
            continue  # its folder's record is gone too
        if (kind, ident, path) not in placed:
            fail(v.name, "deleted %s (%d) of fls -d is not in the tree" % (path, ident))
    every = {ident for _, ident, _ in tree}
    for kind, ident, path in v.fls():
        if ident not in every:
            fail(v.name, "%s (%d) of fls is not in the tree" % (path, ident))
    return tree, lost


def compare_sectors(v):
    fsstat = v.tsk("fsstat")

    def number(label):
        return int(re.search(r"^%s: (\d+)" % label, fsstat, re.M).group(1))

    per_cluster = number("Cluster Size") // number("Sector Size")
    record_sectors = number("Size of MFT Entries") // number("Sector Size")
    mft, mirror = number("First Cluster of MFT"), number("First Cluster of MFT Mirror")
    log = int(re.search(r"^Type: \$DATA \(128-\d+\).*Non-Resident.*\n(\d+)", v.tsk("istat", "2"), re.M).group(1))
    expect = [(0, "vol.sec:0 Clus:0 sec:0")]
    for record in (0, 1, 5, 16):
        s = mft * per_cluster + record * record_sectors
        k = s % per_cluster
        expect.append((s, "vol.sec:%d Clus:%d sec:%d (MFT %d)" % (s, s // per_cluster, k, record)))
    for cluster in (mirror, log):
        s = cluster * per_cluster + per_cluster - 1
        expect.append((s, "vol.sec:%d Clus:%d sec:%d" % (s, cluster, per_cluster - 1)))
    for sector, text in expect:
        ours = v.volprobe("describe", str(sector)).rstrip("\n")
        if ours != text:
            fail(v.name, "sector %d: %r, the reference tools say %r" % (sector, ours, text))
    total = int(re.search(r"^Total Sector Range: \d+ - (\d+)", fsstat, re.M).group(1))
    for args in (["ls", "-x"], ["describe", str(total + 2)]):
        result = subprocess.run([v.probe, v.image, str(v.offset)] + args, capture_output=True)
        lines = result.stderr.decode("utf-8", "replace").splitlines()
        if result.returncode == 0 or len(lines) != 1 or result.stdout:
            fail(v.name, "%s: status %d, stderr %r" % (" ".join(args), result.returncode, lines))


def check_volume(probe, image, offset):
    v = Volume(probe, image, offset)
    compare_live(v)
    compare_tree(v)
    compare_sectors(v)


def check_orphan(probe, fixtures):
    """The files of the wiped folder are found under its number, and only there."""
    v = Volume(probe, os.path.join(fixtures, ORPHAN_IMAGE), 0)
    tree, lost = compare_tree(v)
    wiped = int(re.search(r"^d/- (\d+):\tlost$", v.tsk("fls"), re.M).group(1))
    name = "$Folder_%d_$" % wiped
    inside = sorted(p[len(name) + 1:] for k, _, p in tree if p.startswith(name + "/"))
    if list(lost) != [name] or inside != ["a.txt", "b.bin", "inner", "inner/c.txt"]:
        fail(v.name, "lost folders %s holding %s" % (sorted(lost), inside))
    if ("xf", 0, "keep/gone.bin") not in [(k, 0, p) for k, _, p in tree]:
        fail(v.name, "the deleted keep/gone.bin is not in the tree")
    # A hard link is in each of its folders, under the name it has there.
    names = {p: i for k, i, p in tree if k == "f"}
    if names.get("keep/kept.txt") is None or names.get("keep/kept.txt") != names.get("linked.txt"):
        fail(v.name, "the linked file: %s" % [(p, i) for p, i in names.items() if "k" in p])
    compare_live(v)


def check_loop(probe, fixtures):
    """A folder whose record names a folder below it as its parent: the tree still ends, the
    lower folder at the top level with the other below it, nothing under itself."""
    with tempfile.TemporaryDirectory() as scratch:
        image = os.path.join(scratch, "loop.img")
        shutil.copy(os.path.join(fixtures, LOOP_SOURCE), image)
        v = Volume(probe, image, 0)
        ids = {path: ident for _, ident, path in v.ours(False)}
        upper, lower = ids["dir1"], ids["dir1/sub"]
        with open(image, "r+b") as f:
            boot = f.read(512)
            cluster = int.from_bytes(boot[11:13], "little") * boot[13]
            record = int.from_bytes(boot[0x30:0x38], "little") * cluster + upper * 1024
            f.seek(record)
            rec = f.read(1024)
            at = int.from_bytes(rec[0x14:0x16], "little")
            while int.from_bytes(rec[at:at + 4], "little") != 0x30:
                at += int.from_bytes(rec[at + 4:at + 8], "little")
            parent = record + at + int.from_bytes(rec[at + 0x14:at + 0x16], "little")
            if parent % 512 > 504:
                fail(v.name, "the parent reference meets the update sequence")
                return
            f.seek(parent)
            f.write(lower.to_bytes(6, "little"))
        try:
            result = subprocess.run([probe, image, "0", "ls", "-d"], capture_output=True, timeout=60)
        except subprocess.TimeoutExpired:
            fail(v.name, "the tree of a folder loop does not end")
            return
        paths = [line.split("\t")[3] for line in result.stdout.decode("utf-8").splitlines()]
        if result.returncode != 0 or "sub" not in paths or "sub/dir1/hello.txt" not in paths:
            fail(v.name, "folder loop: status %d, %s" % (result.returncode, [p for p in paths if "sub" in p][:8]))
        if any("dir1/sub" in p for p in paths):
            fail(v.name, "folder loop: a folder lies below itself")


if __name__ == "__main__":
    if sys.argv[3:] == [LOOP_SOURCE + ":loop"]:
        from reference_lib import FAILURES  # noqa: E402
        check_loop(sys.argv[1], sys.argv[2])
        for text in FAILURES:
            print(text, file=sys.stderr)
        sys.exit(1 if FAILURES else 0)
    if sys.argv[3:] == [ORPHAN_IMAGE]:
        from reference_lib import FAILURES  # noqa: E402
        check_orphan(sys.argv[1], sys.argv[2])
        for text in FAILURES:
            print(text, file=sys.stderr)
        sys.exit(1 if FAILURES else 0)
    sys.exit(main(sys.argv, __doc__, "ntfs-volumes.list", check_volume))
