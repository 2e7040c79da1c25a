#!/usr/bin/env python3
"""Checks the MFT record view against The Sleuth Kit: for the first records of the MFT of each
NTFS volume of the fixtures, viewerhost shows the record (--view mft) with its header fields
opened, and the header line, the sequence number, the link count, the $LogFile sequence number
and every attribute line (type, id, name, size) must equal what istat says of the record, and
the update sequence, attribute offset, sizes and next attribute id what ntfsinfo -v dumps.

    mft_reference.py VIEWERHOST FIXTURES_DIR
Exit 0 when all agree, 1 with the differences listed.
"""
import os
import re
import subprocess
import sys
import tempfile

host, fixtures = sys.argv[1], sys.argv[2]
failures = []
RECORDS = 12


def run(*args):
    return subprocess.run(args, capture_output=True, text=True, errors="replace").stdout


def screen(image, sector, rows=60):
    with tempfile.TemporaryDirectory() as work:
        script, dump = os.path.join(work, "s"), os.path.join(work, "d")
        with open(script, "w") as f:
            f.write(f"key Space\ndump {dump}\nkey Esc\n")
        subprocess.run([host, "--headless", "--clock=virtual", f"--size=100x{rows}", f"--script={script}", image,
                        "--sector", str(sector), "--view", "mft"], capture_output=True, timeout=60)
        with open(dump, encoding="utf-8") as f:
            rows = [line[1:-2] for line in f.read().split("\n")]
        # The record's own lines end at its end mark; the next records follow.
        for i, row in enumerate(rows):
            if "[End of attributes mark]" in row:
                return rows[:i + 1]
        return rows


def field(rows, label):
    for row in rows:
        m = re.match(r"^\s*" + re.escape(label) + r": (.*?)\s*$", row)
        if m:
            return m.group(1)
    return None


checked = 0
with open(os.path.join(fixtures, "ntfs-volumes.list")) as volumes:
    for line in volumes:
        name, offset = line.split()
        image, offset = os.path.join(fixtures, name), int(offset)
        stat = run("fsstat", "-o", str(offset), image)
        m = re.search(r"First Cluster of MFT: (\d+)", stat)
        cluster = int(re.search(r"Cluster Size: (\d+)", stat).group(1))
        sector_size = int(re.search(r"Sector Size: (\d+)", stat).group(1))
        record = int(re.search(r"Size of MFT Entries: (\d+)", stat).group(1))
        if m is None:
            failures.append(f"{name}: fsstat gives no MFT")
            continue
        first = offset + int(m.group(1)) * cluster // 512
        for inode in range(RECORDS):
            sector = first + inode * record // 512
            info = run("istat", "-f", "ntfs", "-o", str(offset), image, str(inode))
            if "Entry:" not in info:
                continue
            rows = screen(image, sector)
            where = f"{name} record {inode} (sector {sector})"
            seq = int(re.search(r"Sequence: (\d+)", info).group(1))
            header = next((r for r in rows if "MFT record:" in r), "")
            if not re.search(rf"number: {inode} \({seq}\)", header):
                failures.append(f"{where}: header line {header.strip()!r}, istat entry {inode} sequence {seq}")
            links = int(re.search(r"Links: (\d+)", info).group(1))
            lsn = int(re.search(r"\$LogFile Sequence Number: (\d+)", info).group(1))
            for label, want in (("sequence number", str(seq)), ("hard links number", str(links)),
                                ("$LogFile seq. num", f"0x{lsn:016x}"), ("this MFT number", str(inode))):
                got = field(rows, label)
                if got != want:
                    failures.append(f"{where}: {label} {got!r}, istat {want!r}")
            # The header as ntfsinfo -v dumps it (volumes at the image's start only).
            if offset == 0:
                dump = run("ntfsinfo", "-i", str(inode), "-v", image)

                def number(label):
                    m = re.search(r"^" + re.escape(label) + r":\s+(\d+)", dump, re.M)
                    return int(m.group(1)) if m else None

                for label, theirs, form in (("fixups offset", "Upd. Seq. Array Off.", "0x{:04x}"),
                                            ("fixups number", "Upd. Seq. Array Count", "{}"),
                                            ("update seq. num", "Upd. Seq. Number", "{}"),
                                            ("attributes offset", "Attribute Offset", "0x{:04x}"),
                                            ("used size", "Bytes Used", "0x{:08x}"),
                                            ("record size", "Bytes Allocated", "0x{:08x}"),
                                            ("next attr id", "Next Attribute Instance", "{}")):
                    value = number(theirs)
                    if value is None:
                        failures.append(f"{where}: ntfsinfo gives no {theirs!r}")
                        continue
                    got, want = field(rows, label), form.format(value)
                    if got != want:
                        failures.append(f"{where}: {label} {got!r}, ntfsinfo {want!r}")
            if "$ATTRIBUTE_LIST" in info:
                continue
            want_attrs = set()
            for a in re.finditer(r"^Type: (\$\w+) \((\d+)-(\d+)\)\s+Name: (.*?)\s+(Non-Resident|Resident)\s+size: (\d+)",
                                 info, re.M):
                tname, _, ident, aname, kind, size = a.groups()
                aname = "" if aname == "N/A" else aname
                show_size = tname not in ("$STANDARD_INFORMATION", "$FILE_NAME") or kind == "Non-Resident"
                want_attrs.add((tname, int(ident), aname, int(size) if show_size else None))
            got_attrs = set()
            for r in rows:
                a = re.match(r"^\[\s*(\d+)\] 0x([0-9a-f]+)\s*(.*?)\s*(\$\w+): (.*)$", r)
                if not a:
                    continue
                ident, _, aname, tname, rest = a.groups()
                s = re.match(r"(?:Size|size):(\d+)", rest)
                got_attrs.add((tname, int(ident), aname.strip(), int(s.group(1)) if s else None))
            if got_attrs != want_attrs:
                failures.append(f"{where}: attributes {sorted(got_attrs, key=str)} istat {sorted(want_attrs, key=str)}")
            checked += 1

if checked == 0:
    failures.append("no record was checked")
for f in failures:
    print("FAIL:", f)
print(f"{checked} MFT records checked")
sys.exit(1 if failures else 0)
