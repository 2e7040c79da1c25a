#!/usr/bin/env python3
"""Damaged copies of an NTFS fixture through fsprobe: a data size far above the allocated size,
an index entry whose name is empty, a boot sector whose "NTFS" name is damaged. Every command
must end, with what the engine can read and one error line:

    ntfs_damaged_test.py FSPROBE FIXTURES
"""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

IMAGE = "ntfs-512.img"


class Volume:
    """The MFT records of a volume whose MFT starts with one run, as a fresh volume's does."""

    def __init__(self, data):
        self.data = data
        sector, cluster = struct.unpack_from("<HB", data, 11)
        self.cluster = sector * cluster
        self.mft = struct.unpack_from("<Q", data, 0x30)[0] * self.cluster
        per_record = struct.unpack_from("<b", data, 0x40)[0]
        self.record_size = 1 << -per_record if per_record < 0 else per_record * self.cluster

    def record(self, number):
        at = self.mft + number * self.record_size
        assert self.data[at:at + 4] == b"FILE", "record %d is not at %d" % (number, at)
        return at

    def attribute(self, number, type_code, named=False):
        """The offset of the first attribute of type_code in record number, unnamed or named."""
        at = self.record(number)
        offset = struct.unpack_from("<H", self.data, at + 0x14)[0]
        while offset < self.record_size:
            kind, length = struct.unpack_from("<II", self.data, at + offset)
            if kind == 0xFFFFFFFF or length == 0:
                break
            if kind == type_code and (self.data[at + offset + 9] != 0) == named:
                return at + offset
            offset += length
        raise AssertionError("record %d has no attribute %x" % (number, type_code))

    def index_entry(self, folder, name):
        """The offset of name's entry in the index root of folder."""
        attr = self.attribute(folder, 0x90, named=True)  # $I30
        header = attr + struct.unpack_from("<H", self.data, attr + 0x14)[0] + 0x10
        entry = header + struct.unpack_from("<I", self.data, header)[0]
        while True:
            length, _, flags = struct.unpack_from("<HHH", self.data, entry + 8)
            units = self.data[entry + 0x50]
            if self.data[entry + 0x52:entry + 0x52 + 2 * units].decode("utf-16-le") == name:
                return entry
            if flags & 2 or length == 0:
                raise AssertionError("no entry %s in record %d" % (name, folder))
            entry += length


def off_sector_ends(*ranges):
    """Whether no byte of the ranges is one the update sequence replaces (a sector's last two)."""
    return all((at + k) % 512 < 510 for at, n in ranges for k in range(n))


def run(probe, *args, limit=1 << 24):
    """The probe's result; output past limit bytes ends it (a read without end would fill memory)."""
    with tempfile.TemporaryFile() as err, subprocess.Popen([probe] + list(args), stdout=subprocess.PIPE,
                                                           stderr=err) as child:
        out = bytearray()
        while len(out) <= limit:
            piece = child.stdout.read(1 << 16)
            if not piece:
                break
            out += piece
        if len(out) > limit:
            child.kill()
        child.wait(timeout=60)
        err.seek(0)
        return subprocess.CompletedProcess(child.args, child.returncode, bytes(out), err.read())


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    probe, source = argv[1], os.path.join(argv[2], IMAGE)
    if not os.path.exists(source):
        print("no %s in the fixtures" % IMAGE)
        return 77
    failures = []

    def check(what, result, status, out, err):
        stderr = result.stderr.decode("utf-8", "replace")
        if result.returncode != status:
            failures.append("%s: exit %d, not %d (%s)" % (what, result.returncode, status, stderr.strip()))
        if out is not None and result.stdout != out:
            failures.append("%s: %d bytes of output, not %d" % (what, len(result.stdout), len(out)))
        if err and (err not in stderr or len(stderr.strip().splitlines()) != 1):
            failures.append("%s: standard error %r lacks %r" % (what, stderr, err))

    with tempfile.TemporaryDirectory() as scratch:
        image = os.path.join(scratch, IMAGE)
        shutil.copyfile(source, image)
        listing = run(probe, "ls", image, "0").stdout.decode("utf-8").splitlines()
        records = {line.split("\t")[3]: int(line.split("\t")[1]) for line in listing}
        original = run(probe, "cat", image, "0", "big.bin").stdout
        document = run(probe, "cat", image, "0", "Папка/Документ.txt").stdout
        with open(image, "rb") as f:
            data = bytearray(f.read())
        v = Volume(data)

        # big.bin claims 128 TiB in its 70 000 bytes of clusters: it reads up to its allocation.
        attr = v.attribute(records["big.bin"], 0x80)
        allocated = struct.unpack_from("<Q", data, attr + 0x28)[0]
        assert off_sector_ends((attr + 0x30, 16))
        struct.pack_into("<QQ", data, attr + 0x30, 1 << 47, 1 << 47)
        # The folder's entry of its one file loses its name.
        entry = v.index_entry(records["Папка"], "Документ.txt")
        assert off_sector_ends((entry + 0x50, 1))
        data[entry + 0x50] = 0
        with open(image, "wb") as f:
            f.write(data)

        result = run(probe, "cat", image, "0", "big.bin")
        check("cat big.bin", result, 1, None, "8006h")
        if len(result.stdout) != allocated or result.stdout[:len(original)] != original:
            failures.append("cat big.bin: %d bytes, not the %d allocated ones" % (len(result.stdout), allocated))

        lines = run(probe, "ls", image, "0").stdout.decode("utf-8").splitlines()
        paths = [line.split("\t")[3] for line in lines]
        if "Папка/_" not in paths or any(p.endswith("/") or "//" in p for p in paths):
            failures.append("ls: the nameless entry is not Папка/_: %s" % [p for p in paths if "Папка" in p])
        check("cat Папка/_", run(probe, "cat", image, "0", "Папка/_"), 0, document, "")

        # With its name damaged the boot sector is neither NTFS nor FAT.
        data[3:7] = b"NTFX"
        with open(image, "wb") as f:
            f.write(data)
        for args in (["cat", image, "0", "--id", "5", "--attr", "90:$I30"], ["ls", image, "0"]):
            check(" ".join(args[:1] + args[2:]), run(probe, *args), 1, b"", "neither a FAT nor an NTFS boot sector")
        with open(image, "rb") as f:
            if f.read() != bytes(data):
                failures.append("the image changed")
    for text in failures:
        print(text, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
