#!/usr/bin/env python3
"""Cuts seeds for an NTFS fuzz target out of an NTFS volume:

    fuzz/ntfs_seeds.py TARGET IMAGE OFFSET OUTDIR       (OFFSET of the volume in 512-byte sectors)

record: the FILE records in use, fixed up (a few of each set of attribute kinds); runlist: every
runlist with its VCNs; attrlist:
every attribute list, its record numbers moved to the target's records 16-23; index: every
folder's index root and blocks, fixed up; lznt1: every compression unit stored compressed; volume and tree: the
start of the volume; write: scripts of copies and removals of the volume's file names. Each seed is named after
the image and where it came from.
"""
import os
import struct
import sys

MAX_INDEX_BLOCKS = 32
MAX_VOLUME = 1500000
RECORDS_OF_A_KIND = 3


def u16(b, o):
    return struct.unpack_from("<H", b, o)[0]


def u32(b, o):
    return struct.unpack_from("<I", b, o)[0]


def s64(b, o):
    return struct.unpack_from("<q", b, o)[0]


def fixed_up(rec):
    """The record with the words of its update sequence back at the sector ends."""
    rec = bytearray(rec)
    off, count = u16(rec, 4), u16(rec, 6)
    if count < 2 or off + 2 * count > len(rec) or len(rec) % (count - 1):
        return rec
    stride = len(rec) // (count - 1)
    for i in range(count - 1):
        rec[i * stride + stride - 2:i * stride + stride] = rec[off + 2 + 2 * i:off + 4 + 2 * i]
    return rec


def runs_of(attr):
    """(LCN or None, length) pairs of a non-resident attribute record."""
    pos, end, lcn, out = u16(attr, 0x20), len(attr), 0, []
    while pos < end and attr[pos] != 0:
        lsize, osize = attr[pos] & 15, attr[pos] >> 4
        if pos + 1 + lsize + osize > end or lsize == 0:
            break
        length = int.from_bytes(attr[pos + 1:pos + 1 + lsize], "little")
        if osize:
            lcn += int.from_bytes(attr[pos + 1 + lsize:pos + 1 + lsize + osize], "little", signed=True)
            out.append((lcn, length))
        else:
            out.append((None, length))
        pos += 1 + lsize + osize
    return out


def attrs(rec):
    """(type, name, attribute record bytes) of a fixed-up FILE record."""
    pos = u16(rec, 0x14)
    while pos + 8 <= len(rec):
        kind, length = u32(rec, pos), u32(rec, pos + 4)
        if kind == 0xFFFFFFFF or length < 0x18 or pos + length > len(rec):
            return
        a = bytes(rec[pos:pos + length])
        name = a[u16(a, 10):u16(a, 10) + 2 * a[9]].decode("utf-16-le", "replace")
        yield kind, name, a
        pos += length


class Volume:
    def __init__(self, path, offset):
        with open(path, "rb") as f:
            f.seek(offset * 512)
            self.img = f.read()
        b = self.img
        self.cluster = u16(b, 11) * b[13]
        v = struct.unpack_from("<b", b, 0x40)[0]
        self.rec_size = 1 << -v if v <= 0 else v * self.cluster
        v = struct.unpack_from("<b", b, 0x44)[0]
        self.idx_size = 1 << -v if v <= 0 else v * self.cluster
        at = u32(b, 0x30) * self.cluster
        rec0 = fixed_up(b[at:at + self.rec_size])
        data = next(a for k, n, a in attrs(rec0) if k == 0x80 and n == "")
        self.mft = self.read(data)

    def clusters(self, lcn, count):
        return self.img[lcn * self.cluster:(lcn + count) * self.cluster]

    def read(self, a):
        """The value of an attribute record (a non-resident one through its runs)."""
        if a[8] == 0:
            return a[u16(a, 0x14):u16(a, 0x14) + u32(a, 0x10)]
        out = bytearray()
        for lcn, length in runs_of(a):
            out += bytes(length * self.cluster) if lcn is None else self.clusters(lcn, length)
        return bytes(out[:s64(a, 0x30)])

    def records(self):
        for n in range(len(self.mft) // self.rec_size):
            rec = fixed_up(self.mft[n * self.rec_size:(n + 1) * self.rec_size])
            if rec[:4] == b"FILE" and u16(rec, 0x16) & 1:
                yield n, rec


def remap_list(value, owner):
    """The list with its record numbers moved to the target's base record and its extensions."""
    value, pos, seen = bytearray(value), 0, {owner: 16}
    while pos + 0x18 <= len(value):
        length = u16(value, pos + 4)
        if length < 0x18:
            break
        n = u32(value, pos + 0x10) | u16(value, pos + 0x14) << 32
        if n not in seen:
            seen[n] = 17 + (len(seen) - 1) % 7
        struct.pack_into("<IH", value, pos + 0x10, seen[n], 0)
        pos += length
    return bytes(value)


def write_script(names):
    """Operations for the write target: a folder, the names put into it and the root, some
    removed, a rebuild."""
    ops = bytearray(b"\x01\x00\x00\x00\x03sub")
    for i, name in enumerate(names):
        raw = name.encode("cp866", "replace")[:40]
        ops += bytes([0, i % 2, (i * 37) & 0xFF, (i * 11) & 0x3F, len(raw) - 1]) + raw
    for i, name in enumerate(names[::3]):
        raw = name.encode("cp866", "replace")[:40]
        ops += bytes([2, 0, 0, 0, len(raw) - 1]) + raw
    ops += b"\x03\x01\x00\x00\x00x"
    return bytes(ops)


def seeds(target, vol):
    if target in ("volume", "tree"):
        yield "start", vol.img[:MAX_VOLUME]
        return
    if target == "write":
        names = []
        for n, rec in vol.records():
            for kind, name, a in attrs(rec):
                if kind == 0x30 and not a[8]:
                    value = vol.read(a)
                    text = value[0x42:0x42 + 2 * value[0x40]].decode("utf-16-le", "replace")
                    if text and not text.startswith("$") and "/" not in text and text not in names:
                        names.append(text)
        for i in range(0, min(len(names), 60), 12):
            yield f"names{i}", write_script(names[i:i + 12])
        return
    kinds = {}
    for n, rec in vol.records():
        # A folder of many files gives many records alike: a few of each kind are enough.
        kind = tuple((k, a[8], name, u16(a, 0x0C)) for k, name, a in attrs(rec))
        kinds[kind] = kinds.get(kind, 0) + 1
        if target == "record" and kinds[kind] <= RECORDS_OF_A_KIND:
            yield f"rec{n}", bytes(rec)
        named = {(kind, name): a for kind, name, a in attrs(rec)}
        if target == "index" and (0x90, "$I30") in named and vol.idx_size == 4096:
            root, value = vol.read(named[0x90, "$I30"]), b""
            if (0xA0, "$I30") in named:
                value = vol.read(named[0xA0, "$I30"])[:MAX_INDEX_BLOCKS * 4096]
            blocks = b"".join(bytes(fixed_up(value[i:i + 4096])) for i in range(0, len(value), 4096))
            yield f"rec{n}-index", struct.pack("<H", len(root)) + root + blocks
        for kind, name, a in attrs(rec):
            if a[8] and target == "runlist":
                runs = a[u16(a, 0x20):]
                yield f"rec{n}-{kind:x}{''.join(c for c in name if c.isascii() and c.isalnum())}", b"\0" + a[0x10:0x14] + a[0x18:0x1C] + bytes([min(len(runs), 255)]) + runs[:255]
            elif kind == 0x20 and target == "attrlist":
                yield f"rec{n}-list", remap_list(vol.read(a), n)
            elif kind == 0x80 and a[8] and u16(a, 0x0C) & 1 and s64(a, 0x10) == 0 and target == "lznt1":
                runs, unit = runs_of(a), []
                for lcn, length in runs:
                    unit += [None] * length if lcn is None else list(range(lcn, lcn + length))
                for u in range(0, len(unit), 16):
                    data = [c for c in unit[u:u + 16] if c is not None]
                    if 0 < len(data) < 16 and data == list(range(data[0], data[0] + len(data))):
                        yield f"rec{n}-unit{u // 16}", b"\xff\xff" + vol.clusters(data[0], len(data))


def main():
    target, image, offset, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    os.makedirs(out, exist_ok=True)
    stem = os.path.basename(image).rsplit(".", 1)[0] + f"@{offset}"
    seen = set()
    for name, data in seeds(target, Volume(image, offset)):
        if data in seen:
            continue
        seen.add(data)
        with open(os.path.join(out, f"{stem}-{name}"), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
