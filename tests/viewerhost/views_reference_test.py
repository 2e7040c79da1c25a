#!/usr/bin/env python3
"""Compares every field the partition table and boot sector views show, through viewerhost,
with the reference tools, on one fixture image:

    views_reference_test.py VIEWERHOST FIXTURES IMAGE

- every table of the image (the MBR and each extended table mmls lists): each used entry's
  type, boot flag, relative sector and count against `sfdisk -d` and `mmls` (the absolute
  start and the length), its CHS fields against the entry's own bytes;
- every FAT volume (a partition mmls lists, or the image itself): every field of the FAT or
  FAT32 template against `minfo`, and the OEM name, serial number, labels and hidden sectors
  against `fsstat`;
- every NTFS volume: the template's fields against `fsstat` and, for a volume at sector 0,
  `ntfsinfo -m`;
- the image is unchanged afterwards.

Exits 1 naming every difference; 77 when a reference tool is missing.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fsprobe"))
from reference_lib import md5  # noqa: E402

FAILURES = []
TIMEOUT = 60
ROWS = 40  # room for the longest template


def fail(text):
    FAILURES.append(text)


def run(args, check=True, cwd=None):
    result = subprocess.run(args, capture_output=True, timeout=TIMEOUT, cwd=cwd)
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                   result.stderr.decode("utf-8", "replace")))
    return result.stdout.decode("utf-8", "replace")


def view(host, image, sector, kind, work):
    """The screen rows of the viewer of KIND on SECTOR, inside the window's frame."""
    script = os.path.join(work, "dump.script")
    dump = os.path.join(work, "screen.txt")
    with open(script, "w") as f:
        f.write("dump %s\nkey Alt+X\n" % dump)
    run([host, "--headless", "--clock=virtual", "--size=80x%d" % ROWS, "--script=" + script, image,
         "--sector", str(sector), "--view", kind], cwd=work)
    with open(dump, encoding="utf-8") as f:
        rows = f.read().split("\n")[:ROWS]
    return [r[1:79] if r.startswith("║") else "" for r in rows]


def sector_bytes(image, sector):
    with open(image, "rb") as f:
        f.seek(sector * 512)
        return f.read(512)


# --- Partition tables ---

def mmls_rows(image):
    out = run(["mmls", image], check=False)
    rows = []
    for line in out.splitlines():
        m = re.match(r"\s*\d+:\s+(\S+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(.*)$", line)
        if m:
            rows.append((m.group(1), int(m.group(2)), int(m.group(4)), m.group(5).strip()))
    return rows


def sfdisk_entries(image):
    out = run(["sfdisk", "-d", image], check=False)
    entries = []
    for line in out.splitlines():
        m = re.search(r"start=\s*(\d+), size=\s*(\d+), type=([0-9a-f]+)(, bootable)?", line)
        if m:
            entries.append((int(m.group(1)), int(m.group(2)), int(m.group(3), 16), bool(m.group(4))))
    return entries


def chs(b):
    return ((b[1] & 0xC0) << 2 | b[2], b[0], b[1] & 0x3F)


def check_tables(host, image, work):
    rows = mmls_rows(image)
    if not any("Primary Table" in r[3] for r in rows):
        return
    tables = [0] + [r[1] for r in rows if r[0] == "Meta" and "Extended Table" in r[3]]
    sfdisk = sfdisk_entries(image)
    mbr = sector_bytes(image, 0)
    extended = []  # the MBR's extended entries: links count from the one holding their table
    for i in range(4):
        e = mbr[446 + 16 * i:462 + 16 * i]
        if e[4] in (0x05, 0x0F):
            extended.append(struct.unpack("<II", e[8:16]))
    # sfdisk follows one chain, and only so far: entries past the last it lists are mmls' alone.
    sfdisk_end = max([start for start, _, _, _ in sfdisk] + [0])
    for table in tables:
        shown = view(host, image, table, "partition", work)
        raw = sector_bytes(image, table)
        where = "table at %d" % table
        if "phys.sec:%d " % table not in shown[3]:
            fail("%s: the header row is %r" % (where, shown[3]))
        for i in range(4):
            line = shown[4 + i]
            e = raw[446 + 16 * i:462 + 16 * i]
            kind, flag = e[4], e[0]
            rel, count = struct.unpack("<II", e[8:16])
            fields = line[:64].split()
            values = [f for f in fields[1:] if not re.match(r"^[A-Z?][A-Za-z0-9?]*$", f) or f.endswith("h")]
            try:
                got = [int(values[0][:-1], 16)] + [int(v) for v in values[1:9]]
            except (ValueError, IndexError):
                fail("%s entry %d: cannot read %r" % (where, i, line))
                continue
            expected = [flag, *chs(e[1:4]), *chs(e[5:8]), rel, count]
            if fields[0] != "%02Xh" % kind:
                fail("%s entry %d: type %s, the entry says %02Xh" % (where, i, fields[0], kind))
            if got != expected:
                fail("%s entry %d: shows %s, the bytes say %s" % (where, i, got, expected))
            if kind == 0:
                continue
            if kind in (0x05, 0x0F) and table != 0:
                holders = [start for start, length in extended if start <= table < start + length]
                absolute = (holders[0] if holders else 0) + rel
            else:
                absolute = table + rel
            listed = [r for r in rows if r[1] == absolute and r[2] == count and "(0x%02x)" % kind in r[3]]
            if not listed:
                fail("%s entry %d: %d + %d of type %02Xh is not in mmls" % (where, i, absolute, count, kind))
            if (kind not in (0x05, 0x0F) or table == 0) and absolute <= sfdisk_end:
                if (absolute, count, kind, flag == 0x80) not in sfdisk:
                    fail("%s entry %d: start=%d size=%d type=%x%s is not in sfdisk -d" %
                         (where, i, absolute, count, kind, ", bootable" if flag == 0x80 else ""))
        signature = shown[8]
        if signature.split(":")[-1].strip()[:4] != "%04X" % struct.unpack("<H", raw[510:512])[0]:
            fail("%s: the signature line is %r" % (where, signature))


# --- Boot sectors ---

def template(shown):
    """(label, value) of every template line."""
    fields = []
    for line in shown[2:]:
        label, value = line[:24].strip(), line[25:].rstrip(" ↑↓▒■")
        if not label:
            break
        fields.append((label, value.strip() if not label.startswith(("Volume Name", "File System Type",
                                                                        "OEM identifier")) else value))
    return fields


def named_values(out, pattern):
    """The first value of each name in a tool's "name: value" lines."""
    info = {}
    for line in out.splitlines():
        m = re.match(pattern, line)
        if m:
            info.setdefault(m.group(1), m.group(2))
    return info


def minfo_fields(image, offset):
    out = run(["minfo", "-i", "%s@@%d" % (image, offset * 512), "::"], check=False)
    return named_values(out.split("bootsector information", 1)[-1], r'\s*([^:=]+?)\s*[:=]\s*"?(.*?)"?\s*$')


def fsstat_fields(image, offset):
    return named_values(run(["fsstat", "-o", str(offset), image], check=False), r"\s*([^:]+):\s*(.*?)\s*$")


def number(text):
    return int(re.match(r"\s*(0x[0-9a-fA-F]+|\d+)", text).group(1), 0)


def compare(where, fields, pairs):
    for index, label, want in pairs:
        if index >= len(fields):
            fail("%s: no line %d (%s)" % (where, index, label))
            continue
        shown_label, shown = fields[index]
        if shown_label != label:
            fail("%s: line %d is %r, not %r" % (where, index, shown_label, label))
        elif want is None or shown.rstrip() != want.rstrip():
            fail("%s: %s is %r, the reference says %r" % (where, label, shown, want))


def check_fat(host, image, offset, fat32, work):
    where = "FAT volume at %d" % offset
    fields = template(view(host, image, offset, "fat32boot" if fat32 else "fatboot", work))
    m = minfo_fields(image, offset)
    s = fsstat_fields(image, offset)
    raw = sector_bytes(image, offset)
    try:
        pairs = [
            (0, "OEM identifier", m["banner"].ljust(8)),
            (1, "Bytes per Sector", str(number(m["sector size"]))),
            (2, "Sectors per Cluster", str(number(m["cluster size"]))),
            (3, "Reserved Sectors", m["reserved (boot) sectors"]),
            (4, "Number of FATs", m["fats"]),
            (5, "Root Dir Entries", m["max available root directory slots"]),
            (6, "Total Sectors", str(number(m["small size"]))),
            (7, "Media Descriptor", "%Xh" % number(m["media descriptor byte"])),
            (8, "Sectors per FAT", m["sectors per fat"]),
            (9, "Sectors per Track", m["sectors per track"]),
            (10, "Number of Heads", m["heads"]),
            # minfo cuts the hidden sectors to 16 bits: fsstat is their reference below.
            (12, "Total Sectors", str(number(m.get("big size", "0")))),
        ]
        rest = [
            ("Drive Number", "%Xh" % number(m["physical drive id"])),
            ("Reserved", "%Xh" % number(m["reserved"])),
            ("Extended Boot Sig(0x29)", "%Xh" % number(m["dos4"])),
            ("Serial Number(hex)", m["serial number"].upper()),
            ("Volume Name", m["disk label"]),
            ("File System Type", m["disk type"]),
            ("Boot Signature(0xAA55)", "%04X" % struct.unpack("<H", raw[510:512])[0]),
        ]
        if fat32:
            first = [
                ("Big Sectors per FAT", m["Big fatlen"]),
                ("Extended Flags(hex)", "%04X" % number(m["Extended flags"])),
                ("FS Version(hex)", "%04X" % number(m["FS version"])),
                ("Root Start Cluster", m["rootCluster"]),
                ("FS Info Sector", m["infoSector location"]),
                ("Backup Boot Sector", m["backup boot sector"]),
            ] + [("Reserved (hex)", "%08X" % v) for v in struct.unpack("<III", raw[0x34:0x40])]
            rest = first + [(l, v[:-1].rjust(2, "0") if v.endswith("h") and l != "Drive Number" else v)
                            for l, v in rest if l != "Reserved"]
            rest.insert(len(first) + 1, ("Reserved (hex)", "%02X" % number(m["reserved"])))
        pairs += [(13 + i, l, v) for i, (l, v) in enumerate(rest)]
    except KeyError as missing:
        fail("%s: minfo gives no %s" % (where, missing))
        return
    compare(where, fields, pairs)
    by_label = dict(reversed(fields))
    label_line = [v for l, v in fields if l == "Volume Name"]
    oem = [v for l, v in fields if l == "OEM identifier"]
    serial = [v for l, v in fields if l == "Serial Number(hex)"]
    checks = [
        ("OEM Name", oem[0].rstrip() if oem else None, s.get("OEM Name", "").rstrip()),
        ("Volume ID", "0x" + serial[0].lower() if serial else None, s.get("Volume ID", "").lower()),
        ("Volume Label (Boot Sector)", label_line[0].rstrip() if label_line else None,
         s.get("Volume Label (Boot Sector)", "").rstrip()),
        ("Sectors before file system", by_label.get("Hidden Sectors"), s.get("Sectors before file system")),
    ]
    for name, shown, want in checks:
        if "File System Type" in s and shown != want:
            fail("%s: fsstat's %s is %r, the view shows %r" % (where, name, want, shown))


def check_ntfs(host, image, offset, work):
    where = "NTFS volume at %d" % offset
    fields = template(view(host, image, offset, "ntfsboot", work))
    s = fsstat_fields(image, offset)
    raw = sector_bytes(image, offset)
    try:
        sector = int(s["Sector Size"])
        cluster = int(s["Cluster Size"])
        last = int(s["Total Sector Range"].split("-")[1])
        serial = s["Volume Serial Number"].upper().rjust(16, "0")
    except (KeyError, ValueError, IndexError):
        fail("%s: fsstat gives no layout" % where)
        return

    def record_clusters(text):
        size = int(text.split()[0])
        return size // cluster if size >= cluster else 256 - (size.bit_length() - 1)

    pairs = [
        (0, "OEM identifier", s.get("OEM Name", "").ljust(8)),
        (1, "Bytes per Sector", str(sector)),
        (2, "Sectors per Cluster", str(cluster // sector)),
        (13, "NotUsed(0x00800080)", "%08X" % struct.unpack("<I", raw[0x24:0x28])[0]),
        (14, "Total NTFS Sectors", str(last + 1)),
        (15, "MFT Start Cluster", s.get("First Cluster of MFT")),
        (16, "MFT Mirror Cluster", s.get("First Cluster of MFT Mirror")),
        (17, "Clusters per FILE", str(record_clusters(s.get("Size of MFT Entries", "0")))),
        (18, "Clusters per INDX", str(record_clusters(s.get("Size of Index Records", "0")))),
        (19, "Serial Number", serial[8:] + "-" + serial[:8]),
        (21, "Boot Signature(0xAA55)", "%04X" % struct.unpack("<H", raw[510:512])[0]),
    ]
    compare(where, fields, pairs)
    if offset == 0 and shutil.which("ntfsinfo"):
        out = run(["ntfsinfo", "-m", image], check=False)
        info = dict(re.findall(r"^\s*([^:\n]+?):\s*(\S+)", out, re.M))
        by_label = dict(fields)
        checks = [
            ("Sector Size", by_label.get("Bytes per Sector")),
            ("Cluster Size", str(int(by_label.get("Sectors per Cluster", "0")) * sector)),
            ("LCN of Data Attribute for FILE_MFT", by_label.get("MFT Start Cluster")),
            ("Volume Size in Clusters",
             str(int(by_label.get("Total NTFS Sectors", "0")) * sector // cluster)),
        ]
        for name, shown in checks:
            if info.get(name) != shown:
                fail("%s: ntfsinfo's %s is %r, the view gives %r" % (where, name, info.get(name), shown))


def volumes(image, fixtures):
    found = []
    for start, _, _, description in [(r[1], 0, 0, r[3]) for r in mmls_rows(image) if ":" in r[0]]:
        found.append(start)
    name = os.path.basename(image)
    for listing in ("fat-volumes.list", "ntfs-volumes.list"):
        path = os.path.join(fixtures, listing)
        if os.path.exists(path):
            for line in open(path):
                words = line.split()
                if len(words) == 2 and words[0] == name:
                    found.append(int(words[1]))
    if not found:
        found.append(0)
    return sorted(set(found))


def main():
    host, fixtures, name = os.path.realpath(sys.argv[1]), os.path.realpath(sys.argv[2]), sys.argv[3]
    for tool in ("mmls", "sfdisk", "fsstat", "minfo"):
        if shutil.which(tool) is None:
            print("%s is not installed: skipped" % tool)
            return 77
    image = os.path.join(fixtures, name)
    before = md5(image)
    with tempfile.TemporaryDirectory() as work:
        check_tables(host, image, work)
        for offset in volumes(image, fixtures):
            kind = fsstat_fields(image, offset).get("File System Type", "")
            if not kind:
                # fsstat refuses some FAT32 volumes that minfo reads (a 16-bit total, as
                # mkfs.fat writes for small ones); minfo is then the reference alone.
                kind = minfo_fields(image, offset).get("disk type", "").strip()
                kind = kind if kind in ("FAT12", "FAT16", "FAT32") else ""
            if kind.startswith("FAT"):
                check_fat(host, image, offset, kind == "FAT32", work)
            elif kind == "NTFS":
                check_ntfs(host, image, offset, work)
    if md5(image) != before:
        fail("the image changed")
    for text in FAILURES:
        print("FAIL: %s: %s" % (name, text))
    if FAILURES:
        return 1
    print("%s: every field equals the reference tools'" % name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
