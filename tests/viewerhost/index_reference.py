#!/usr/bin/env python3
"""Checks the NTFS index view against ntfs-3g's ntfsls: for the root and the top-level folders of
each NTFS volume of the fixtures, the (MFT number, name) pairs of the entries viewerhost shows in
the folder's INDX blocks (--view index) and in its $INDEX_ROOT (the MFT record view's details)
must be the pairs ntfsls -a -s -i lists, long and short names together.

    index_reference.py VIEWERHOST FIXTURES_DIR
Exit 0 when all agree, 1 with the differences listed.
"""
import os
import re
import subprocess
import sys
import tempfile

host, fixtures = sys.argv[1], sys.argv[2]
failures = []
ENTRY = re.compile(r"^\s*(\d+) (.{18})(?: +\d+ |   \[Folder\] )")


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, errors="replace").stdout


def screen(image, sector, kind, keys=""):
    with tempfile.TemporaryDirectory() as work:
        script, dump = os.path.join(work, "s"), os.path.join(work, "d")
        with open(script, "w") as f:
            f.write(f"{keys}dump {dump}\nkey Esc\n")
        subprocess.run([host, "--headless", "--clock=virtual", "--size=100x120", f"--script={script}", image,
                        "--sector", str(sector), "--view", kind], capture_output=True, timeout=60)
        with open(dump, encoding="utf-8") as f:
            return [line[1:-2] for line in f.read().split("\n")]


def pairs_of(rows, stop):
    found = set()
    for row in rows:
        if stop in row:
            break
        m = ENTRY.match(row)
        if m:
            found.add((int(m.group(1)), m.group(2).rstrip()))
    return found


def oem(name):
    """The name as the view shows it: characters outside code page 866 as '.'."""
    return "".join(c if c.encode("cp866", errors="replace") != b"?" or c == "?" else "." for c in name)


def ntfsls(image, offset, path):
    args = ["ntfsls", "-a", "-s", "-i", "-p", path]
    with tempfile.NamedTemporaryFile(suffix=".img") as part:
        target = image
        if offset:
            subprocess.run(["dd", f"if={image}", f"of={part.name}", "bs=512", f"skip={offset}", "status=none"])
            target = part.name
        found = set()
        for extra in ([], ["-x"]):
            for line in run(*args, *extra, target).splitlines():
                m = re.match(r"^\s*(\d+) (.*)$", line)
                # ntfsls makes up "." and ".." of a folder that is not the root.
                if m and m.group(2) != ".." and (m.group(2) != "." or path == "/"):
                    found.add((int(m.group(1)), oem(m.group(2))[:18]))
        return found


checked = 0
with open(os.path.join(fixtures, "ntfs-volumes.list")) as volumes:
    for line in volumes:
        name, offset = line.split()
        image, offset = os.path.join(fixtures, name), int(offset)
        stat = run("fsstat", "-o", str(offset), image)
        cluster = int(re.search(r"Cluster Size: (\d+)", stat).group(1))
        record = int(re.search(r"Size of MFT Entries: (\d+)", stat).group(1))
        mft = offset + int(re.search(r"First Cluster of MFT: (\d+)", stat).group(1)) * cluster // 512
        folders = [(5, "/")] + [(int(m.group(1)), "/" + m.group(2)) for m in re.finditer(
            r"^d/d (\d+)-\d+-\d+:\t(.*)$", run("fls", "-f", "ntfs", "-o", str(offset), image), re.M)
            if not m.group(2).startswith("$")]
        for inode, path in folders:
            info = run("istat", "-f", "ntfs", "-o", str(offset), image, str(inode))
            where = f"{name} folder {path} ({inode})"
            shown = set()
            # The root's entries, in the MFT record view's details of its $INDEX_ROOT.
            rows = screen(image, mft + inode * record // 512, "mft")
            line_of = next((i for i, r in enumerate(rows) if "$INDEX_ROOT:" in r), None)
            header = next((i for i, r in enumerate(rows) if "MFT record:" in r), None)
            if line_of is None or header is None:
                failures.append(f"{where}: no $INDEX_ROOT line")
                continue
            rows = screen(image, mft + inode * record // 512, "mft", "key Down\n" * (line_of - header) + "key Space\n")
            shown |= pairs_of(rows[line_of:], "[End of entries list mark]")
            # The INDX blocks of its allocation.
            alloc = re.search(r"\$INDEX_ALLOCATION \(\d+-\d+\).*?\n((?:[\d ]+\n)+)", info)
            if alloc:
                clusters = [int(c) for c in alloc.group(1).split()]
                block = int(re.search(r"Size of Index Records: (\d+)", stat).group(1))
                per_block = max(block // cluster, 1)
                for i in range(0, len(clusters), per_block):
                    rows = screen(image, offset + clusters[i] * cluster // 512, "index")
                    shown |= pairs_of(rows, "[End of entries list mark]")
            want = ntfsls(image, offset, path)
            if shown != want:
                failures.append(f"{where}: only shown {sorted(shown - want)}, only ntfsls {sorted(want - shown)}")
            checked += 1

if checked == 0:
    failures.append("no folder was checked")
for f in failures:
    print("FAIL:", f)
print(f"{checked} folders checked")
sys.exit(1 if failures else 0)
