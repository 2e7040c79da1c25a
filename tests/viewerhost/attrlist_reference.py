#!/usr/bin/env python3
"""Checks the attribute-list view against istat: every NTFS fixture record whose attribute list
lies in clusters of its own is found with istat, the list's first cluster is shown by viewerhost
(--view attrlist, one sector a record), and the entries shown must be, in order, the first of
istat's "$ATTRIBUTE_LIST Attribute Values" (type, attribute id, MFT entry, VCN).

    attrlist_reference.py VIEWERHOST FIXTURES_DIR
"""
import os
import re
import subprocess
import sys
import tempfile

host, fixtures = sys.argv[1], sys.argv[2]
failures = []


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, errors="replace").stdout


checked = 0
with open(os.path.join(fixtures, "ntfs-volumes.list")) as volumes:
    for line in volumes:
        name, offset = line.split()
        image, offset = os.path.join(fixtures, name), int(offset)
        cluster = int(re.search(r"Cluster Size: (\d+)", run("fsstat", "-o", str(offset), image)).group(1))
        # The records with a non-resident list: fls lists every file; istat says where its list is.
        listing = run("fls", "-r", "-f", "ntfs", "-o", str(offset), image)
        inodes = sorted({int(m.group(1)) for m in re.finditer(r"(\d+)-\d+-\d+:", listing)})
        for inode in inodes:
            info = run("istat", "-f", "ntfs", "-o", str(offset), image, str(inode))
            where = re.search(r"^Type: \$ATTRIBUTE_LIST \(\d+-\d+\).*Non-Resident.*\n(\d+)", info, re.M)
            if where is None:
                continue
            want = [(int(t), int(i), int(e), int(v)) for t, i, e, v in re.findall(
                r"^Type: (\d+)-(\d+) \tMFT Entry: (\d+) \tVCN: (\d+)", info, re.M)]
            sector = offset + int(where.group(1)) * cluster // 512
            with tempfile.TemporaryDirectory() as work:
                script, dump = os.path.join(work, "s"), os.path.join(work, "d")
                with open(script, "w") as f:
                    f.write(f"dump {dump}\nkey Esc\n")
                subprocess.run([host, "--headless", "--clock=virtual", "--size=80x25", f"--script={script}", image,
                                "--sector", str(sector), "--view", "attrlist"], capture_output=True, timeout=60)
                rows = open(dump, encoding="utf-8").read().split("\n")
            shown = []
            for row in rows[2:23]:
                m = re.match(r"^.\[\s*(\d+)\] 0x([0-9a-f]+)\s*\S*\s*(?:\S.*)?: (\d+) \(\d+\) start vcn: (\d+)", row)
                if not m:
                    break
                ident, t, entry, vcn = m.groups()
                shown.append((int(t, 16), int(ident), int(entry), int(vcn)))
            if not shown or shown != want[:len(shown)]:
                failures.append(f"{name} record {inode}: shown {shown[:5]}..., istat {want[:5]}...")
            checked += 1

if checked == 0:
    failures.append("no attribute list was checked")
for f in failures:
    print("FAIL:", f)
print(f"{checked} attribute lists checked")
sys.exit(1 if failures else 0)
