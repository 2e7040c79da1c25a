#!/usr/bin/env python3
"""Compares the partition engine, through partprobe, with mmls and testdisk on the partitioned
fixture images:

    partition_reference_test.py PARTPROBE FIXTURES IMAGE...
    partition_reference_test.py --self-test

- with the tables only (level 0), the items equal the tree made from `mmls`: every primary,
  extended partition, link and logical with its start, length, type and depth, in the order of
  the chain, and the gaps and the surplus where the gap rule puts them over mmls' partitions;
- a chain that loops ends, and a chain longer than the item list fills it and stops;
- at level 2, every volume listed is one testdisk's search finds, with its label, and where the
  search reaches (a deleted logical, a wiped track-aligned table) every volume testdisk finds
  is listed;
- a volume at sector 0 without a table is listed as such, and an ISO image file as one disk;
- the image's checksum is the same after all of it.

--self-test checks the tree builder and the gap rule on mmls' output for the track-aligned
disk, against the items worked out by hand for it. Exits 1 and names every difference; 77 when
a reference tool is missing.
"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

FAILURES = []

# Image files come up as disks of 16 heads and 63 sectors per track (below 504 MiB): the gap
# rule's track and the whole cylinders that end the surplus.
IMAGE_HEADS, IMAGE_SECTORS = 16, 63
ITEM_LIMIT = 128  # the engine's fixed list
VOLUME_KINDS = ("Primary", "Logical", "Found")
TIMEOUT = 60


def fail(image, text):
    FAILURES.append("%s: %s" % (image, text))


def run(args, cwd=None, check=True):
    try:
        result = subprocess.run(args, capture_output=True, cwd=cwd, timeout=TIMEOUT)
    except subprocess.TimeoutExpired:
        raise RuntimeError("%s did not end in %d s" % (" ".join(args), TIMEOUT))
    if check and result.returncode != 0:
        raise RuntimeError("%s failed (%d): %s" % (" ".join(args), result.returncode,
                                                   result.stderr.decode("utf-8", "replace")))
    return result


def md5(path):
    h = hashlib.md5()
    with open(path, "rb") as f:
        for piece in iter(lambda: f.read(1 << 20), b""):
            h.update(piece)
    return h.hexdigest()


# --- partprobe -------------------------------------------------------------------------------

class Row:
    def __init__(self, kind, start, length, kind_type, depth, text=""):
        self.kind, self.start, self.length = kind, start, length
        self.type, self.depth, self.text = kind_type, depth, text

    def key(self):
        # Types count only where an entry gave one.
        return (self.kind, self.start, self.length, self.type if self.type else None, self.depth)

    def __repr__(self):
        t = "-" if self.type is None else "%02x" % self.type
        return "%s %d+%d %s @%d" % (self.kind, self.start, self.length, t, self.depth)


def partprobe(probe, image, level):
    out = run([probe, image, "--level", str(level)]).stdout.decode("utf-8", "replace")
    rows = []
    for line in out.splitlines():
        fields = line.split("\t")
        if len(fields) < 5:
            raise RuntimeError("partprobe: not a row: %r" % line)
        kind_type = None if fields[3] == "-" else int(fields[3], 16)
        rows.append(Row(fields[0], int(fields[1]), int(fields[2]), kind_type, int(fields[4]),
                        "\t".join(fields[5:])))
    return rows


# --- mmls and the tree it gives ----------------------------------------------------------------

MMLS_ROW = re.compile(r"^\d+:\s+(\S+)\s+(\d+)\s+(\d+)\s+(\d+)\s+(.*)$")


def parse_mmls(text):
    """Extended partitions [(start, length, type)], table sectors {number: [sector]} and data
    partitions [(start, length, type, table number)] of mmls' rows."""
    extended, tables, data = [], {}, []
    for line in text.splitlines():
        m = MMLS_ROW.match(line)
        if not m:
            continue
        slot, start, length, desc = m.group(1), int(m.group(2)), int(m.group(4)), m.group(5)
        kind_type = re.search(r"\(0x([0-9a-fA-F]+)\)", desc)
        table = re.search(r"Table \(#(-?\d+)\)", desc)
        if slot == "Meta" and table:
            tables.setdefault(int(table.group(1)) % 256, []).append(start)
        elif slot == "Meta" and kind_type:
            extended.append((start, length, int(kind_type.group(1), 16)))
        elif ":" in slot:
            # The table number of a slot is printed as a signed byte.
            data.append((start, length, int(kind_type.group(1), 16), int(slot.split(":")[0]) % 256))
    return extended, tables, data


class Node(Row):
    def __init__(self, kind, start, length, kind_type, depth):
        super().__init__(kind, start, length, kind_type, depth)
        self.children = []

    def end(self):
        return self.start + self.length


def build_tree(mmls_text, sectors, main_start):
    """The items of the walk as mmls sees the tables: item 0, the MBR entries, and under each
    extended entry its links and the logicals of its tables. main_start is the start of the
    first extended MBR entry (mmls does not tell which entry comes first)."""
    extended, tables, data = parse_mmls(mmls_text)
    root = Node("TableHolder" if extended or data else "Disk", 0, sectors, None, 0)

    def inside(inner, outer):
        return inner != outer and outer[0] <= inner[0] and inner[0] + inner[1] <= outer[0] + outer[1]

    tops = [e for e in extended if not any(inside(e, o) for o in extended)]
    holders = {}  # table sector -> (node its entries go under, kind of its data entries)
    for e in tops:
        main = e[0] == main_start
        node = Node("Extended" if main else "TableHolder", e[0], e[1], e[2], 1)
        root.children.append(node)
        holders[e[0]] = (node, "Logical" if main else "Found")
        for link in (l for l in extended if inside(l, e)):
            child = Node("TableHolder", link[0], link[1], link[2], 2)
            node.children.append(child)
            holders[link[0]] = (child, holders[e[0]][1])
    for start, length, kind_type, number in data:
        if number == 0:
            root.children.append(Node("Primary", start, length, kind_type, 1))
            continue
        # mmls numbers the tables of each extended entry from 1: the table is the nearest one of
        # that number at or before the entry.
        sector = max((s for s in tables[number] if s <= start), default=min(tables[number]))
        parent, kind = holders[sector]
        parent.children.append(Node(kind, start, length, kind_type, parent.depth + 1))
    sort_tree(root)
    return root


def sort_tree(node):
    node.children.sort(key=lambda n: (n.start, n.kind in ("Unallocated", "Surplus")))
    for child in node.children:
        sort_tree(child)


def add_gaps(root, sectors, per_track, cylinder_end):
    """The gap rule over the items: a gap longer than a track before each item of a level; the
    free end of a link and of the extended partition whatever its length, and the free end of
    the disk up to the last whole cylinder; the sectors behind that cylinder are the surplus."""
    def gap(container, start, length):
        container.children.append(Node("Unallocated", start, length, None, container.depth + 1))

    def walk(container, free, inner):
        """Steps over the container's items from free, with the gaps between them; inner walks
        an item's own items. Gives the free sector behind the last item."""
        for item in list(container.children):
            if item.start >= free and free + per_track < item.start and free < sectors:
                gap(container, free, item.start - free)
            free = item.end()
            if inner(item):
                item_free = walk(item, item.start + 1, lambda n: n.kind == "TableHolder")
                if item.end() > item_free:
                    gap(item, item_free, item.end() - item_free)
        return free

    def chain(item):
        if item.kind != "Extended":
            return False
        extended_free = walk(item, item.start + 1, lambda n: n.kind == "TableHolder")
        if item.end() > extended_free:
            gap(item, extended_free, item.end() - extended_free)
        return False

    free = walk(root, 1, chain)
    if free <= sectors and free < cylinder_end:
        gap(root, free, cylinder_end - free)
    if cylinder_end < sectors:
        root.children.append(Node("Surplus", cylinder_end, sectors - cylinder_end, None, 1))
    sort_tree(root)


def flatten(node):
    rows = [node]
    for child in node.children:
        rows += flatten(child)
    return rows


def first_extended_start(image):
    with open(image, "rb") as f:
        sector = f.read(512)
    for slot in range(4):
        entry = sector[446 + 16 * slot:462 + 16 * slot]
        if entry[4] in (0x05, 0x0F):
            return struct.unpack_from("<I", entry, 8)[0]
    return None


def expected_rows(image, mmls_text, with_gaps=True):
    sectors = os.path.getsize(image) // 512
    root = build_tree(mmls_text, sectors, first_extended_start(image))
    if with_gaps:
        track = IMAGE_HEADS * IMAGE_SECTORS
        add_gaps(root, sectors, IMAGE_SECTORS, sectors // track * track)
    return flatten(root)


def compare_rows(image, what, ours, expected):
    ours_keys, expected_keys = [r.key() for r in ours], [r.key() for r in expected]
    if ours_keys == expected_keys:
        return
    fail(image, "%s differ:\n  ours     %s\n  expected %s" % (what, ours, expected))


# --- testdisk ----------------------------------------------------------------------------------

# A volume line of testdisk's search: its name, CHS start and end, sectors and [label].
TESTDISK_FOUND = re.compile(r"^ {5}[^ \d].*?\s(\d+)\s+(\d+)\s+(\d+)\s+\d+\s+\d+\s+\d+\s+(\d+)"
                            r"(?:\s+\[(.*)\])?\s*$")


def testdisk_volumes(image):
    """(start, length, label) of every volume testdisk's quick and deeper search find."""
    with tempfile.TemporaryDirectory() as folder:
        # Only the analysis and the search: nothing is ever written.
        run(["testdisk", "/log", "/cmd", os.path.abspath(image), "partition_i386,analyze,search"],
            cwd=folder, check=False)
        with open(os.path.join(folder, "testdisk.log"), encoding="utf-8", errors="replace") as f:
            log = f.read()
    geometry = re.search(r"CHS \d+ (\d+) (\d+)", log)
    if geometry is None:
        raise RuntimeError("testdisk gives no geometry: %r" % log[-400:])
    heads, per_track = int(geometry.group(1)), int(geometry.group(2))
    volumes = []
    for section in log.split("search_part()")[1:]:
        for line in section.split("interface_write()")[0].splitlines():
            m = TESTDISK_FOUND.match(line)
            if m:
                c, h, s = (int(m.group(i)) for i in (1, 2, 3))
                volume = ((c * heads + h) * per_track + s - 1, int(m.group(4)), m.group(5) or "")
                if volume not in volumes:
                    volumes.append(volume)
    return volumes


def compare_search(image, probe, reached):
    """Every volume the level-2 search lists is one testdisk finds, with its label; where the
    search reaches (volumes next to the listed items and gaps), it lists all of them."""
    name = os.path.basename(image)
    found = testdisk_volumes(image)
    if not found:
        fail(name, "testdisk found no volume: the fixture is wrong")
    rows = partprobe(probe, image, 2)
    by_place = {(start, length): label for start, length, label in found}
    for row in rows:
        if row.kind == "Found" and row.length != 0 and (row.start, row.length) not in by_place:
            fail(name, "level 2 lists %s, which testdisk does not find" % row)
    ours = {(r.start, r.length): r for r in rows if r.kind in VOLUME_KINDS}
    for (start, length), label in by_place.items():
        row = ours.get((start, length))
        if row is None:
            if reached:
                fail(name, "testdisk finds %d+%d %s; level 2 lists %s" % (start, length, label, rows))
        elif label and label not in row.text:
            fail(name, "%d+%d: label %s not in %r" % (start, length, label, row.text))


# --- the images --------------------------------------------------------------------------------

# Images whose tables mmls walks, and the images whose damaged tables testdisk searches. The
# level-2 search looks at the sectors next to the listed items and inside the gaps: on a
# track-aligned disk with a deleted logical or a wiped table it reaches every volume; on a
# 1 MiB-aligned disk without table, or a table written over, only those next to what is left
# (the whole-disk scans find the others).
TABLES = ("modern.img", "dos.img", "dos-del6.img", "over.img", "loop.img", "twoext.img",
          "errs.img", "empty.img", "chain130.img")
SEARCHED = {"dos-del6.img": True, "dos-wiped.img": True, "wiped.img": False,
            "wiped-noboot.img": False, "over.img": False}


def mmls_text(image):
    result = run(["mmls", image], check=False)
    # mmls fails, saying nothing, where sector 0 holds no table.
    return result.stdout.decode("utf-8", "replace") if result.returncode == 0 else ""


def check_tables(image, probe):
    name = os.path.basename(image)
    rows = partprobe(probe, image, 0)
    if name == "chain130.img":
        # The chain fills the list; the walk stops there, and there is no room left for gaps.
        expected = [r for r in expected_rows(image, mmls_text(image), False)][:ITEM_LIMIT]
        compare_rows(name, "items of the long chain", rows, expected)
        return
    text = mmls_text(image)
    if name == "dos.img" and parse_mmls(text) != parse_mmls(DOS_MMLS):
        fail(name, "the fixture is not the track-aligned layout the gap rule was worked out on:\n" + text)
    compare_rows(name, "items and gaps", rows, expected_rows(image, text))


def check_superfloppy(image, probe):
    # A boot sector at sector 0 is no table: the disk, and at level 1 the volume on it.
    name = os.path.basename(image)
    with open(image, "rb") as f:
        boot = f.read(512)
    total = struct.unpack_from("<H", boot, 19)[0] or struct.unpack_from("<I", boot, 32)[0]
    compare_rows(name, "items", partprobe(probe, image, 0),
                 [Row("Disk", 0, os.path.getsize(image) // 512, None, 0)])
    volumes = [r for r in partprobe(probe, image, 1) if r.kind in VOLUME_KINDS]
    if [(r.start, r.length) for r in volumes] != [(0, total)] or "FLOPPYVOL" not in volumes[0].text:
        fail(name, "the volume at sector 0 (%d sectors, FLOPPYVOL): %s" % (total, volumes))


def check_iso_file(image, probe):
    # An ISO image file is a disk image, not an optical drive: the whole of it as one disk with
    # no table, and nothing found in its empty system area.
    name = os.path.basename(image)
    toc = run(["xorriso", "-indev", image, "-toc"]).stdout.decode("utf-8", "replace")
    blocks = re.search(r"ISO session\s*:\s*\d+\s*,\s*\d+\s*,\s*(\d+)s", toc)
    if blocks is None:
        fail(name, "xorriso gives no session: %r" % toc)
        return
    compare_rows(name, "items", partprobe(probe, image, 2),
                 [Row("Disk", 0, int(blocks.group(1)) * 2048 // 512, None, 0)])


def check_image(probe, fixtures, name):
    image = os.path.join(fixtures, name)
    before = md5(image)
    if name in TABLES:
        check_tables(image, probe)
    if name in SEARCHED:
        compare_search(image, probe, SEARCHED[name])
    if name == "superfloppy.img":
        check_superfloppy(image, probe)
    if name.endswith(".iso"):
        check_iso_file(image, probe)
    if md5(image) != before:
        fail(name, "the image changed")


# --- the test of the tests ---------------------------------------------------------------------

DOS_MMLS = """\
000:  Meta      0000000000   0000000000   0000000001   Primary Table (#0)
001:  -------   0000000000   0000000062   0000000063   Unallocated
002:  000:000   0000000063   0000032129   0000032067   DOS FAT16 (0x06)
003:  Meta      0000032130   0000192779   0000160650   DOS Extended (0x05)
004:  Meta      0000032130   0000032130   0000000001   Extended Table (#1)
005:  -------   0000032130   0000032192   0000000063   Unallocated
006:  001:000   0000032193   0000112454   0000080262   Win95 FAT32 (0x0b)
007:  -------   0000112455   0000112517   0000000063   Unallocated
008:  Meta      0000112517   0000176714   0000064198   DOS Extended (0x05)
009:  Meta      0000112517   0000112517   0000000001   Extended Table (#2)
010:  002:000   0000112518   0000176714   0000064197   NTFS / exFAT (0x07)
011:  -------   0000176715   0000262143   0000085429   Unallocated
"""


def self_test():
    # The track-aligned disk with the geometry its MBR gives (255 heads: whole cylinders end
    # at 257040), as worked out by hand from the walk and the gap rule.
    root = build_tree(DOS_MMLS, 262144, 32130)
    add_gaps(root, 262144, 63, 257040)
    want = [("TableHolder", 0, 262144, 0), ("Primary", 63, 32067, 1), ("Extended", 32130, 160650, 1),
            ("Logical", 32193, 80262, 2), ("TableHolder", 112517, 64198, 2), ("Logical", 112518, 64197, 3),
            ("Unallocated", 176715, 16065, 2), ("Unallocated", 192780, 64260, 1),
            ("Surplus", 257040, 5104, 1)]
    got = [(r.kind, r.start, r.length, r.depth) for r in flatten(root)]
    if got != want:
        fail("self-test", "dos.img tree:\n  got  %s\n  want %s" % (got, want))
    # A first partition inside the first track leaves no gap; one at 2048 leaves (1, 2047).
    for start, gaps in ((63, []), (2048, [(1, 2047)])):
        text = "002:  000:000   %d   0   %d   DOS FAT16 (0x06)" % (start, 40000)
        root = build_tree(text, 100000, None)
        add_gaps(root, 100000, 63, 100000)
        got = [(r.start, r.length) for r in flatten(root) if r.kind == "Unallocated"]
        if got[:-1] != gaps:
            fail("self-test", "first partition at %d: gaps %s" % (start, got))


def main(argv):
    if argv[1:] == ["--self-test"]:
        self_test()
    elif len(argv) < 4:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    else:
        for tool in ("mmls", "testdisk", "xorriso"):
            if shutil.which(tool) is None:
                print("%s is not installed" % tool, file=sys.stderr)
                return 77
        probe, fixtures = argv[1], argv[2]
        for name in argv[3:]:
            try:
                check_image(probe, fixtures, name)
            except RuntimeError as e:
                fail(name, str(e))
    for text in FAILURES:
        print(text, file=sys.stderr)
    print("%d differences" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
