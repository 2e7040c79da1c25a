#!/usr/bin/env python3
"""Checks the FAT folder view against The Sleuth Kit: for each FAT volume of the fixtures, the
first sector of the root folder and of every folder in it is shown by viewerhost (--view fatdir)
and every short entry's name, extension, size, first cluster, attribute letters and both time
stamps on the screen must equal what istat says of that entry.

    fatdir_reference.py VIEWERHOST FIXTURES_DIR
Exit 0 when all agree, 1 with the differences listed.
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


def fsstat_value(text, pattern):
    m = re.search(pattern, text)
    return int(m.group(1)) if m else None


def screen(image, sector):
    with tempfile.TemporaryDirectory() as work:
        script = os.path.join(work, "s")
        dump = os.path.join(work, "d")
        with open(script, "w") as f:
            f.write(f"dump {dump}\nkey Esc\n")
        subprocess.run([host, "--headless", "--clock=virtual", "--size=80x25", f"--script={script}", image,
                        "--sector", str(sector), "--view", "fatdir"], capture_output=True, timeout=60)
        with open(dump, encoding="utf-8") as f:
            return f.read().split("\n")


LETTERS = [("Read Only", "R"), ("Hidden", "H"), ("System", "S"), ("Volume Label", "V"), ("Directory", "D"),
           ("Archive", "A")]


def check_sector(image, offset, vol_sector, sector_bytes, first_data, cluster_area, spc, label):
    disk_sector = offset + vol_sector * (sector_bytes // 512)
    rows = screen(image, disk_sector)
    with open(image, "rb") as f:
        f.seek(disk_sector * 512)
        raw = f.read(512)
    per_vol_sector = sector_bytes // 32
    sub = (vol_sector - first_data) * per_vol_sector
    for k in range(16):
        entry = raw[32 * k:32 * k + 32]
        if entry[0] == 0:
            break
        if entry[11] == 0x0F:
            continue
        inode = 3 + sub + k
        info = run("istat", "-o", str(offset), image, str(inode))
        row = rows[3 + k][1:]  # inside the frame
        where = f"{label} sector {disk_sector} entry {k}"
        name = re.search(r"^Name: (.*)$", info, re.M)
        if name is None:
            failures.append(f"{where}: istat knows no entry {inode}")
            continue
        want = name.group(1).strip()
        base, _, ext = want.partition(".") if want not in (".", "..") else (want, "", "")
        shown_name, shown_ext = row[1:9].rstrip(), row[10:13].rstrip()
        deleted = entry[0] == 0xE5
        if (entry[11] & 0x08) != 0:
            # The label's 11 bytes are one name.
            base, ext = (want + " " * 11)[:8].rstrip(), (want + " " * 11)[8:11].rstrip()
        if deleted:
            # The first character is lost; the view shows the deletion mark there.
            base, shown_name = base[1:], shown_name[1:]
        # istat shows a byte outside ASCII as '^'.
        def same(shown, wanted):
            return len(shown) == len(wanted) and all(w == c or (w == "^" and ord(c) > 127) for c, w in zip(shown, wanted))

        if not (same(shown_name, base) and same(shown_ext, ext)):
            failures.append(f"{where}: name {shown_name!r}.{shown_ext!r}, istat {want!r}")
        attrs = re.search(r"^File Attributes: (.*)$", info, re.M).group(1)
        want_letters = "".join(letter if word in attrs else "-" for word, letter in LETTERS)
        if row[35:41] != want_letters:
            failures.append(f"{where}: attributes {row[35:41]!r}, istat {attrs!r}")
        folder = (entry[11] & 0x10) != 0
        size = int(re.search(r"^Size: (\d+)", info, re.M).group(1))
        if not folder and int(row[14:24]) != size:
            failures.append(f"{where}: size {row[14:24].strip()}, istat {size}")
        sectors = re.search(r"Sectors:\n(.*)", info, re.S)
        numbers = [int(s) for s in sectors.group(1).split()] if sectors else []
        if numbers and numbers[0] != 0 and not deleted:
            want_cluster = (numbers[0] - cluster_area) // spc + 2
            if int(row[25:34]) != want_cluster:
                failures.append(f"{where}: cluster {row[25:34].strip()}, istat first sector {numbers[0]}")
        for title, column in (("Written", 42), ("Created", 60)):
            t = re.search(rf"^{title}:\s+(\d+)-(\d+)-(\d+) (\d+):(\d+):(\d+)", info, re.M)
            if t is None or t.group(1) == "0000":
                continue
            y, mo, d, h, mi, s = (int(x) for x in t.groups())
            want_text = f"{d:02}.{mo:02}.{y % 100:02} {h:02}:{mi:02}:{s:02}"
            if row[column:column + 17] != want_text:
                failures.append(f"{where}: {title} {row[column:column + 17]!r}, istat {want_text!r}")


checked = 0
with open(os.path.join(fixtures, "fat-volumes.list")) as volumes:
    for line in volumes:
        name, offset = line.split()
        image = os.path.join(fixtures, name)
        offset = int(offset)
        stat = run("fsstat", "-o", str(offset), image)
        sector_bytes = fsstat_value(stat, r"Sector Size: (\d+)")
        cluster_bytes = fsstat_value(stat, r"Cluster Size: (\d+)")
        first_data = fsstat_value(stat, r"\* Data Area: (\d+)")
        cluster_area = fsstat_value(stat, r"\*\* Cluster Area: (\d+)")
        if cluster_area is None:
            cluster_area = first_data
        spc = cluster_bytes // sector_bytes
        folders = [2] + [int(m.group(1)) for m in re.finditer(r"^d/d (\d+):", run("fls", "-o", str(offset), image), re.M)]
        for inode in folders:
            info = run("istat", "-o", str(offset), image, str(inode))
            sectors = re.search(r"Sectors:\n(.*)", info, re.S)
            numbers = [int(s) for s in sectors.group(1).split()] if sectors else []
            if not numbers or numbers[0] == 0:
                continue
            check_sector(image, offset, numbers[0], sector_bytes, first_data, cluster_area, spc, f"{name} folder {inode}")
            checked += 1

if checked == 0:
    failures.append("no folder was checked")
for f in failures:
    print("FAIL:", f)
print(f"{checked} folder sectors checked")
sys.exit(1 if failures else 0)
