#!/usr/bin/env python3
"""Recovers every NTFS volume of the fixtures through volprobe and compares the result with the
reference tools:

    ntfs_recover_reference_test.py VOLPROBE FIXTURES [IMAGE...]

- the root's live files: the set of (path, size, SHA-256) under the destination equals that of
  `fls -r -p` and `icat` (every name of a hard link, no system file, no named stream), names as
  the engine converts them to code page 866; a name that differs from another of its folder only
  in letter case is saved under a numbered name, so files are matched by path regardless of case;
- a file whose data the engine cannot read (a sparse value) is not saved, and the summary counts
  it failed; the summary counts every other file saved;
- with deleted files (-d): every deleted file of `fls -r -p -d` under a live folder whose clusters
  `blkstat` calls free is saved at its path with `icat`'s bytes;
- nothing is made beside the destination, and the image is unchanged (checked by main).
Exits 1 and names every difference when there is one.
"""
import hashlib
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

NUMBERED = re.compile(r"\(\d+\)(?=\.[^./]*$|$)")


def fls(image, offset, deleted):
    """(inode, path, deleted) of every regular file's unnamed data fls lists outside the system files."""
    items = []
    for line in run(["fls", "-o", str(offset), "-r", "-p"] + (["-d"] if deleted else []) + [image]).splitlines():
        m = re.match(r"^[r-]/r (\* )?(\d+)-128-\d+:\t(.*)$", line)
        if not m or m.group(3).startswith("$") or ":" in m.group(3):
            continue
        items.append((int(m.group(2)), m.group(3), m.group(1) is not None))
    return items


def digest(data):
    return (len(data), hashlib.sha256(data).hexdigest())


def unreadable(image, offset, inode):
    return re.search(r"^Type: \$DATA \(128-\d+\)   Name: N/A   .*Sparse", run(["istat", "-o", str(offset), image,
                                                                              str(inode)]), re.M) is not None


def clusters_free(image, offset, inode):
    text = run(["istat", "-o", str(offset), image, str(inode)])
    runs = text.split("Type: $DATA (128-", 1)
    clusters = re.findall(r"\b\d+\b", runs[1].split("\n", 1)[1]) if len(runs) == 2 else []
    return all("Not Allocated" in run(["blkstat", "-o", str(offset), image, c]) for c in clusters)


def ours(dest):
    """lower-case path -> sorted (size, sha256) of the files saved under it."""
    files = {}
    for folder, _, entries in os.walk(dest):
        for entry in entries:
            full = os.path.join(folder, entry)
            with open(full, "rb") as f:
                files[os.path.relpath(full, dest).replace(os.sep, "/")] = digest(f.read())
    return files


def group(paths):
    out = {}
    for path, value in paths:
        out.setdefault(path.lower(), []).append(value)
    return {k: sorted(v) for k, v in out.items()}


def recover(probe, image, offset, name, dest, *flags):
    result = subprocess.run([probe, image, str(offset), "recover", dest] + list(flags), capture_output=True)
    if result.returncode != 0:
        fail(name, "recover %s: status %d, %s" % (flags, result.returncode, result.stderr.decode("utf-8", "replace")))
        return None
    return result.stdout.decode("utf-8", "replace")


def check_live(probe, image, offset, name, scratch):
    dest = os.path.join(scratch, "live")
    os.mkdir(dest)
    out = recover(probe, image, offset, name, dest)
    if out is None:
        return
    want, failed = [], 0
    for inode, path, deleted in fls(image, offset, False):
        if deleted:
            continue
        if unreadable(image, offset, inode):
            failed += 1
            continue
        data = run(["icat", "-o", str(offset), image, str(inode)], binary=True)
        want.append(("/".join(as_866(p) for p in path.split("/")), digest(data)))
    got = ours(dest)
    # A numbered name stands for its case twin; without a twin it is a fault of its own.
    want_groups = group(want)
    got_groups = group((NUMBERED.sub("", p) if NUMBERED.sub("", p).lower() in want_groups else p, v)
                       for p, v in got.items())
    for path in sorted(set(got_groups) | set(want_groups)):
        if got_groups.get(path) != want_groups.get(path):
            fail(name, "%s: saved %s, icat gives %s" % (path, got_groups.get(path), want_groups.get(path)))
    m = re.search(r"^Saved (\d+) file\(s\)", out, re.M)
    if not m or int(m.group(1)) != len(want):
        fail(name, "the summary does not count %d files saved: %r" % (len(want), out))
    m = re.search(r"^(\d+) failed", out, re.M)
    if (int(m.group(1)) if m else 0) != failed:
        fail(name, "the summary does not count %d files failed: %r" % (failed, out))


def check_deleted(probe, image, offset, name, scratch):
    dest = os.path.join(scratch, "deleted")
    os.mkdir(dest)
    if recover(probe, image, offset, name, dest, "-d") is None:
        return
    got = ours(dest)
    for inode, path, deleted in fls(image, offset, True):
        if not deleted or not clusters_free(image, offset, inode):
            continue
        ours_path = "/".join(as_866(p) for p in path.split("/"))
        data = run(["icat", "-o", str(offset), image, str(inode)], binary=True)
        if got.get(ours_path) != digest(data):
            fail(name, "deleted %s: saved %s, icat gives %s" % (path, got.get(ours_path), digest(data)))


def check_volume(probe, image, offset):
    name = "%s@%d" % (os.path.basename(image), offset)
    scratch = tempfile.mkdtemp(prefix="recover-")
    try:
        check_live(probe, image, offset, name, scratch)
        check_deleted(probe, image, offset, name, scratch)
        if sorted(os.listdir(scratch)) != ["deleted", "live"]:
            fail(name, "made beside the destination: %s" % os.listdir(scratch))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv, __doc__, "ntfs-volumes.list", check_volume))
