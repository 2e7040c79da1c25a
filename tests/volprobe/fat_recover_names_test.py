#!/usr/bin/env python3
"""Recovers a small FAT volume whose long names are hostile through volprobe:

    fat_recover_names_test.py VOLPROBE

The volume is made with mkfs.fat and mcopy, then the long-name entries are rewritten byte by
byte to names no folder may hold as they stand: dot names, separators, a drive colon, batch
variables and operators, quotes with a command, control bytes, device names, characters that
map to dots. Checks that nothing is made outside the destination, that every file is saved with
its data, that the batch holds only rename lines and notes, that its rename lines give back the
original names, and that the image is unchanged.
"""
import hashlib
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fsprobe"))
from fat_reference_test import as_866  # noqa: E402

# (name on the disk, whether it may stay as it stands)
NAMES = [
    ("..", False), ("a\\..\\..\\x", False), ("c:evil", False), ("%COMSPEC%", True), ("a&b", True),
    ('q" & del *', False), ("b\r\ndel *.*", False), ("\x01ctl", False), ("NUL.txt", False), ("con", False),
    ("  ", False), ("tail.", False), ("中文x", True), ("日", False), ("x😀", False), ("plain nm.txt", True),
    ("/etc/x", False), ("a^b", True), ("a|c>d", False),
]
PLACEHOLDER = "placeholder%02d"  # 13 characters: one long-name entry, no terminator


def run(args):
    subprocess.run(args, check=True, capture_output=True)


def build(image, folder):
    run(["mkfs.fat", "-C", "-F", "12", image, "1024"])
    for i in range(len(NAMES)):
        path = os.path.join(folder, PLACEHOLDER % i)
        with open(path, "wb") as f:
            f.write(b"data of file %d\n" % i * (i + 1))
        run(["mcopy", "-i", image, path, "::/" + PLACEHOLDER % i])
    with open(image, "r+b") as f:
        boot = f.read(512)
        bps, reserved, fats, spf = struct.unpack_from("<H", boot, 11)[0], struct.unpack_from("<H", boot, 14)[0], \
            boot[16], struct.unpack_from("<H", boot, 22)[0]
        entries = struct.unpack_from("<H", boot, 17)[0]
        root = (reserved + fats * spf) * bps
        f.seek(root)
        table = bytearray(f.read(entries * 32))
        for at in range(0, len(table), 32):
            e = table[at:at + 32]
            if e[11] != 0x0F:
                continue
            units = struct.unpack_from("<5H", e, 1) + struct.unpack_from("<6H", e, 14) + struct.unpack_from("<2H", e, 28)
            text = "".join(chr(u) for u in units)
            m = re.match(r"placeholder(\d\d)$", text)
            if not m:
                continue
            name = NAMES[int(m.group(1))][0].encode("utf-16-le")
            new = list(struct.unpack("<%dH" % (len(name) // 2), name)) + [0]
            new += [0xFFFF] * (13 - len(new))
            struct.pack_into("<5H", table, at + 1, *new[0:5])
            struct.pack_into("<6H", table, at + 14, *new[5:11])
            struct.pack_into("<2H", table, at + 28, *new[11:13])
        f.seek(root)
        f.write(table)


def tree(top):
    return sorted(os.path.join(d, n) for d, subs, files in os.walk(top) for n in subs + files)


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    failures = []
    scratch = tempfile.mkdtemp(prefix="recover-names-")
    try:
        image, dest = os.path.join(scratch, "hostile.img"), os.path.join(scratch, "out", "dest")
        os.makedirs(os.path.join(scratch, "src"))
        os.makedirs(dest)
        build(image, os.path.join(scratch, "src"))
        with open(image, "rb") as f:
            before = hashlib.sha256(f.read()).hexdigest()
        above = tree(os.path.join(scratch, "out"))
        result = subprocess.run([argv[1], image, "0", "recover", dest], capture_output=True)
        if result.returncode != 0:
            failures.append("recover failed: %r" % result.stderr)
        with open(image, "rb") as f:
            if hashlib.sha256(f.read()).hexdigest() != before:
                failures.append("the image changed")
        made = [p for p in tree(os.path.join(scratch, "out")) if p not in above]
        if any(not p.startswith(dest + os.sep) for p in made):
            failures.append("made beside the destination: %s" % made)
        saved = {}
        for name in os.listdir(dest):
            if name != "lrename.bat" and os.path.isfile(os.path.join(dest, name)):
                with open(os.path.join(dest, name), "rb") as f:
                    saved[name] = f.read()
        batch = ""
        if os.path.exists(os.path.join(dest, "lrename.bat")):
            with open(os.path.join(dest, "lrename.bat"), "rb") as f:
                batch = f.read().decode("cp866")
        restored = dict(saved)
        for line in batch.split("\r\n")[:-1]:
            ren = re.match(r'^ren "([0-9]{8}(\.[0-9A-Za-z_]{1,3})?)" "([^"%&|<>^\r\n]+)"$', line)
            note = re.match(r"^rem ([0-9]{8}(\.[0-9A-Za-z_]{1,3})?) ([0-9A-F]+)$", line)
            if ren:
                restored[ren.group(3)] = restored.pop(ren.group(1))
            elif note:
                restored[bytes.fromhex(note.group(3)).decode("cp866")] = restored.pop(note.group(1))
            elif not re.match(r"^rem \d+ - name counter$", line):
                failures.append("the batch holds %r" % line)
        for i, (name, kept) in enumerate(NAMES):
            want = b"data of file %d\n" % i * (i + 1)
            oem = as_866(name)
            if restored.get(oem) != want:
                failures.append("%r: not saved with its data (%r)" % (name, sorted(restored)))
            if kept and saved.get(oem) != want:
                failures.append("%r: not kept as it stands" % name)
        if not re.search(r"^Saved %d file\(s\)" % len(NAMES), result.stdout.decode("utf-8", "replace"), re.M):
            failures.append("summary: %r" % result.stdout)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for text in failures:
        print(text, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
