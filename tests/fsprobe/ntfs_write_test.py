"""fsprobe's NTFS write commands on a copy of a fixture volume, judged by the reference tools
(ntfsfix, ntfsls, ntfscat, fls, icat, istat) and by ntfs_checker after every change.

    ntfs_write_test.py FSPROBE FIXTURES IMAGE   the commands on a copy of IMAGE
    ntfs_write_test.py FSPROBE many             2000 names into one folder and out again
    ntfs_write_test.py FSPROBE split            600 names into an empty folder, then one in, one out
    ntfs_write_test.py FSPROBE large            a 100 MiB file in, and one that cannot fit

Exit status 0 when all agree, 1 on a difference, 77 when a tool is missing."""
import hashlib
import os
import random
import re
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ntfs_checker  # noqa: E402

TOOLS = ["ntfsfix", "ntfsls", "ntfscat", "fls", "icat", "istat", "mkntfs"]
FAILURES = []


def fail(text):
    FAILURES.append(text)
    print("FAIL: " + text, file=sys.stderr)


def run(args, data=False):
    r = subprocess.run(args, capture_output=True)
    return r.returncode, r.stdout if data else r.stdout.decode("utf-8", "replace"), r.stderr.decode("utf-8", "replace")


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


class Volume:
    def __init__(self, probe, image, work):
        self.probe, self.image, self.work = probe, image, work
        self.sources = 0

    def source(self, data):
        self.sources += 1
        path = os.path.join(self.work, "source%d" % self.sources)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def probe_ok(self, *args):
        rc, out, err = run([self.probe, args[0], self.image, "0"] + list(args[1:]))
        if rc != 0:
            fail("fsprobe %s: rc %d: %s" % (" ".join(args), rc, err.strip()))
        return rc == 0

    def refused(self, what, *args):
        """The command fails with one line on stderr and leaves the image as it was."""
        before = digest(self.image)
        rc, out, err = run([self.probe, args[0], self.image, "0"] + list(args[1:]))
        if rc == 0 or len(err.strip().splitlines()) != 1:
            fail("%s: rc %d, stderr %r" % (what, rc, err))
        if digest(self.image) != before:
            fail("%s: the image changed" % what)

    def sound(self, when):
        rc, out, err = run(["ntfsfix", "-n", self.image])
        if rc != 0 or "processed successfully" not in out or "FAILED" in out + err:
            fail("%s: ntfsfix -n: %s %s" % (when, out[-300:], err))
        rc, out, err = run(["fls", "-r", "-p", self.image])
        if rc != 0 or err.strip():
            fail("%s: fls -r -p: %s" % (when, err.strip()))
        for fault in ntfs_checker.check(self.image):
            fail("%s: %s" % (when, fault))

    def listing(self, folder):
        rc, out, err = run(["ntfsls", "-p", folder, self.image])
        if rc != 0 or err.strip():
            fail("ntfsls %s: %s" % (folder, err.strip()))
        return sorted(n for n in out.splitlines() if n != ".")

    def cat(self, path):
        rc, out, err = run(["ntfscat", self.image, path], data=True)
        return out if rc == 0 else None

    def record(self, path):
        """The record fls gives PATH (without the leading slash), or None."""
        rc, out, err = run(["fls", "-r", "-p", self.image])
        for line in out.splitlines():
            m = re.match(r"[rd]/[rd] (\d+)-\d+-\d+:\t(.*)$", line)
            if m and m.group(2) == path:
                return int(m.group(1))
        return None

    def used_clusters(self):
        rc, out, err = run(["icat", self.image, "6"], data=True)
        return {i * 8 + b for i, byte in enumerate(out) for b in range(8) if byte >> b & 1}

    def file_clusters(self, record):
        rc, out, err = run(["istat", self.image, str(record)])
        clusters, data = set(), False
        for line in out.splitlines():
            if line.startswith("Type: $DATA"):
                data = "Non-Resident" in line
                continue
            if line.startswith("Type:"):
                data = False
            elif data:
                clusters |= {int(c) for c in line.split() if c.isdigit() and int(c) > 0}
        return clusters

    def everything(self):
        """Every file's bytes by record, from fls and icat."""
        rc, out, err = run(["fls", "-r", "-p", self.image])
        result = {}
        for line in out.splitlines():
            m = re.match(r"r/r (\d+-128-\d+):\t(.*)$", line)
            if m and not m.group(2).startswith("$"):
                rc, data, err = run(["icat", self.image, m.group(1)], data=True)
                result[m.group(2)] = hashlib.sha256(data).hexdigest()
        return result


def check_changes(v, has_case_pair):
    """The commands one by one on a copy of a fixture volume."""
    before = v.everything()
    root_before = v.listing("/")
    v.sound("the fixture")
    used_before = v.used_clusters()

    # A folder and files of every size class in it.
    if not v.probe_ok("mkdir", "/w"):
        return
    v.sound("mkdir /w")
    rc, out, err = run(["istat", v.image, str(v.record("w"))])
    if "Allocated Directory" not in out:
        fail("istat of /w: %s" % out[:200])
    files = {"empty.txt": b"", "small.txt": b"small file\n", "mid.bin": os.urandom(700),
             "big.bin": os.urandom(70000), "Long " + "n" * 240 + ".txt": b"long name\n"}
    for name, data in files.items():
        if v.probe_ok("put", v.source(data), "/w/" + name):
            v.sound("put /w/" + name[:20])
            if v.cat("/w/" + name) != data:
                fail("ntfscat /w/%s differs from its source" % name[:20])
    if v.listing("/w") != sorted(files):
        fail("ntfsls /w: %s" % v.listing("/w"))
    big = v.record("w/big.bin")
    if big is None:
        fail("fls lists no w/big.bin")
    else:
        rc, out, err = run(["icat", v.image, str(big)], data=True)
        if out != files["big.bin"]:
            fail("icat of w/big.bin differs")
        rc, out, err = run(["istat", v.image, str(big)])
        if "Allocated File" not in out:
            fail("istat of w/big.bin: %s" % out[:200])
        if not v.file_clusters(big) <= v.used_clusters():
            fail("clusters of w/big.bin free in $Bitmap")

    # The new records as the reference describes them.
    rc, out, err = run(["ntfsinfo", "-F", "/w/big.bin", v.image])
    for want in ("Namespace:\t\t POSIX", "File Creation Time:\t Thu Nov 27 06:24:33 1687 UTC",
                 "File Altered Time:\t Sun Jan  1 00:00:00 2006 UTC", "Data size:\t\t 70000 (0x11170)",
                 "Initialized size:\t 70000 (0x11170)"):
        if want not in out:
            fail("ntfsinfo -F /w/big.bin lacks %r" % want)
    rc, out, err = run(["ntfsinfo", "-F", "/w", v.image])
    cluster = ntfs_checker.Volume(v.image).cluster
    for want in ("MFT Record Flags:\t IN_USE DIRECTORY", "Collation Rule:\t\t 1 (0x1)",
                 "Index Block Size:\t 4096 (0x1000)",
                 "Clusters Per Block:\t 1 " if cluster == 4096 else
                 "Clusters Per Block:\t 8 " if cluster == 512 else "512-byte Units Per Block:\t 8 "):
        if want not in out:
            fail("ntfsinfo -F /w lacks %r" % want)
    round_trip(v, "/w/big.bin", files["big.bin"])

    # Overwritten, longer and shorter.
    for data in (os.urandom(90000), b"now short\n"):
        if v.probe_ok("put", v.source(data), "/w/big.bin") and v.cat("/w/big.bin") != data:
            fail("overwritten /w/big.bin differs")
        v.sound("overwrite /w/big.bin")

    # Refusals, each leaving the image as it was.
    v.refused("a name of 256 characters", "put", v.source(b"x"), "/w/" + "n" * 256)
    v.refused("a folder that exists", "mkdir", "/w")
    v.refused("the name of a folder itself", "put", v.source(b"x"), "/w/.")
    v.refused("a name equal but for case", "mkdir", "/W/SMALL.TXT")
    v.refused("removing a missing name", "rm", "/w/none")
    v.refused("removing a folder that is not empty", "rm", "/w")
    v.refused("a copy into a missing folder", "put", v.source(b"x"), "/none/x")
    v.refused("overwriting $MFT", "put", v.source(b"x"), "/$MFT")
    v.refused("overwriting $Bitmap", "put", v.source(b"x"), "/$Bitmap")
    v.refused("removing $LogFile", "rm", "/$LogFile")
    v.refused("a copy into $Extend", "put", v.source(b"x"), "/$Extend/x")
    v.refused("a copy that cannot fit", "put", v.source(bytes(20 << 20)), "/w/huge.bin")

    # Removal: names gone, clusters free, the other files as before.
    big = v.record("w/mid.bin")
    clusters = v.file_clusters(big) if big is not None else set()
    for name in files:
        if v.probe_ok("rm", "/w/" + name):
            v.sound("rm /w/" + name[:20])
    if v.listing("/w") != []:
        fail("ntfsls /w after the removals: %s" % v.listing("/w"))
    if clusters & v.used_clusters():
        fail("clusters of the removed w/mid.bin still in use")
    rc, out, err = run(["ntfsundelete", "-s", v.image])
    if rc == 0 and "mid.bin" not in out:
        fail("ntfsundelete -s lists no mid.bin")
    if v.probe_ok("rm", "/w"):
        v.sound("rm /w")
    if v.listing("/") != root_before:
        fail("the root after the removals: %s" % v.listing("/"))
    grown = v.used_clusters() - used_before
    if len(grown) > 64:
        fail("%d clusters still used after every removal" % len(grown))
    if v.everything() != before:
        fail("the other files' bytes changed")

    if has_case_pair:
        # Names equal but for case: removing one leaves the other's entry.
        abc = v.cat("/cs/ABC")
        if v.probe_ok("rm", "/cs/abc"):
            v.sound("rm /cs/abc")
            if v.cat("/cs/ABC") != abc or v.listing("/cs").count("abc") != 0:
                fail("rm /cs/abc: %s" % v.listing("/cs"))
        # A Cyrillic neighbour of a name whose upper case only the volume's table knows.
        others = v.listing("/cs")
        if v.probe_ok("put", v.source(b"zhe\n"), "/cs/Жx"):
            v.sound("put /cs/Жx")
            for name in others + ["Жx"]:
                if v.cat("/cs/" + name) is None:
                    fail("ntfscat /cs/%s fails after put /cs/Жx" % name)
        # A rebuild lists the same, also after a block of the index is lost.
        for folder in ("/dir1", "/dir1/sub"):
            listed = v.listing(folder)
            if v.probe_ok("reindex", folder):
                v.sound("reindex " + folder)
                if v.listing(folder) != listed:
                    fail("reindex %s lists other names" % folder)
        listed = v.listing("/dir1/sub")
        zero_first_block(v.image, v.record("dir1/sub"))
        if v.probe_ok("reindex", "/dir1/sub"):
            v.sound("reindex of a damaged /dir1/sub")
            if v.listing("/dir1/sub") != listed:
                fail("the rebuilt /dir1/sub lists %d names of %d" % (len(v.listing("/dir1/sub")), len(listed)))


def round_trip(v, path, data):
    """The reference driver writes next to what we wrote: a file made and removed beside ours,
    and the volume still sound."""
    mnt = os.path.join(v.work, "mnt")
    os.makedirs(mnt, exist_ok=True)
    if shutil.which("ntfs-3g") is None or run(["timeout", "10", "ntfs-3g", v.image, mnt])[0] != 0:
        print("round trip skipped: no ntfs-3g mount here")
        return
    try:
        with open(mnt + path, "rb") as f:
            if f.read() != data:
                fail("the mounted %s differs" % path)
        beside = os.path.join(os.path.dirname(mnt + path), "beside.txt")
        with open(beside, "wb") as f:
            f.write(b"written by the driver\n" * 500)
        os.remove(beside)
    finally:
        run(["fusermount", "-u", mnt])
    v.sound("the driver's writes beside ours")


def zero_first_block(image, record):
    vol = ntfs_checker.Volume(image)
    alloc = [a for a in vol.attrs(vol.record(record)) if a["type"] == 0xA0][0]
    lcn = alloc["runs"][0][0]
    with open(image, "r+b") as f:
        f.seek(lcn * vol.cluster)
        f.write(bytes(vol.index_size))


def check_checker(work, image):
    """The checker itself finds a cluster marked free under a file."""
    copy = os.path.join(work, "broken.img")
    shutil.copy(image, copy)
    vol = ntfs_checker.Volume(copy)
    bitmap = [a for a in vol.attrs(vol.record(6)) if a["type"] == 0x80][0]
    lcn = bitmap["runs"][0][0]
    mft = vol.mft_lcn
    with open(copy, "r+b") as f:
        f.seek(lcn * vol.cluster + mft // 8)
        byte = f.read(1)[0]
        f.seek(lcn * vol.cluster + mft // 8)
        f.write(bytes([byte & ~(1 << (mft % 8)) & 0xFF]))
    if not any("free in $Bitmap" in fault for fault in ntfs_checker.check(copy)):
        fail("the checker misses a used cluster marked free")


def make_volume(work, size, cluster="4096"):
    image = os.path.join(work, "made.img")
    with open(image, "wb") as f:
        f.truncate(size)
    subprocess.run(["mkntfs", "-F", "-q", "-Q", "-s", "512", "-c", cluster, "-L", "W", image], capture_output=True,
                   check=True)
    return image


def check_many(v):
    names = ["file number %04d of many.txt" % i for i in range(2000)]
    data = {n: ("contents %s\n" % n).encode() for n in names}
    if not v.probe_ok("mkdir", "/many"):
        return
    for n in names:
        if not v.probe_ok("put", v.source(data[n]), "/many/" + n):
            return

    def step(when, kept):
        v.sound(when)
        if v.listing("/many") != sorted(kept):
            fail("%s: ntfsls /many lists %d names of %d" % (when, len(v.listing("/many")), len(kept)))
        for n in kept[::97]:
            if v.cat("/many/" + n) != data[n]:
                fail("%s: ntfscat /many/%s" % (when, n))

    step("2000 names", names)
    for n in names[1::2]:
        v.probe_ok("rm", "/many/" + n)
    step("every second removed", names[::2])
    for n in names[::2]:
        v.probe_ok("rm", "/many/" + n)
    step("all removed", [])
    vol = ntfs_checker.Volume(v.image)
    attrs = vol.attrs(vol.record(v.record("many")))
    root = [a for a in attrs if a["type"] == 0x90][0]["value"]
    bits = [vol.value(a) for a in attrs if a["type"] == 0xB0 and a["name"] == "$I30"]
    if len(ntfs_checker.entries(root, 0x10)) != 1 or root[0x1C] & 1:
        fail("the emptied folder's root is not an empty root")
    if not bits or any(bits[0]):
        fail("the emptied folder keeps allocation bits: %r" % bits)


def folder_blocks(image, record):
    """The folder's INDX blocks as stored (before their update sequence), and its tree depth."""
    vol = ntfs_checker.Volume(image)
    attrs = vol.attrs(vol.record(record))
    alloc = [vol.value(a) for a in attrs if a["type"] == 0xA0 and a["name"] == "$I30"]
    data = alloc[0] if alloc else b""
    blocks = [bytes(data[i:i + vol.index_size]) for i in range(0, len(data), vol.index_size)]
    root = [a for a in attrs if a["type"] == 0x90][0]["value"]
    depth, node, header = 0, root, 0x10
    while node[header + 0x0C] & 1:
        sub = ntfs_checker.entries(node, header)[0]["sub"] // struct.unpack_from("<I", root, 0x0C)[0]
        node, header, depth = vol.fixup(bytearray(blocks[sub]), b"INDX"), 0x18, depth + 1
    return blocks, depth


def swap_subtrees(image, record):
    """Swaps the subnodes of two entries (the end entry among them) of the folder's top block in
    the image: the block's own checks (update sequence, entry chain) still pass, but the keys
    below no longer fit those above. False when the block has no two such entries clear of its
    sector ends."""
    vol = ntfs_checker.Volume(image)
    attrs = vol.attrs(vol.record(record))
    alloc = [a for a in attrs if a["type"] == 0xA0 and a["name"] == "$I30"][0]
    root = [a for a in attrs if a["type"] == 0x90][0]["value"]
    offset = ntfs_checker.entries(root, 0x10)[0]["sub"] // struct.unpack_from("<I", root, 0x0C)[0] * vol.index_size
    at = None
    for lcn, length in alloc["runs"]:
        if offset < length * vol.cluster:
            at = lcn * vol.cluster + offset
            break
        offset -= length * vol.cluster
    raw = bytearray(vol.data[at:at + vol.index_size])
    block = vol.fixup(bytearray(raw), b"INDX")
    entry, fields = 0x18 + struct.unpack_from("<I", block, 0x18)[0], []
    while len(fields) < 2:
        length, flags = struct.unpack_from("<HxxH", block, entry + 8)
        if not flags & 1:
            return False
        if (entry + length - 8) % 512 <= 502:
            fields.append(entry + length - 8)
        if flags & 2 and len(fields) < 2:
            return False
        entry += length
    a, b = fields
    raw[a:a + 8], raw[b:b + 8] = raw[b:b + 8], raw[a:a + 8]
    with open(image, "r+b") as f:
        f.seek(at)
        f.write(raw)
    return True


def check_split(v):
    """600 names put in a shuffled order into an empty folder: the root grows, moves into a
    block, blocks split and the medians climb to a second level. Then one name in and one out
    rewrite only the blocks on their path, not the folder's whole index."""
    order = random.Random(31)
    names = ["split %03d %s.txt" % (i, "x" * (i % 37)) for i in range(600)]
    order.shuffle(names)
    data = {n: ("contents %s\n" % n).encode() for n in names}
    if not v.probe_ok("mkdir", "/split"):
        return
    for n in names:
        if not v.probe_ok("put", v.source(data[n]), "/split/" + n):
            return
    v.sound("600 names")
    if v.listing("/split") != sorted(names):
        fail("ntfsls /split lists %d names of 600" % len(v.listing("/split")))
    rc, out, err = run(["fls", "-r", "-p", v.image])
    listed = set(re.findall(r"^r/r \d+-128-\d+:\tsplit/(.*)$", out, re.M))
    if listed != set(names):
        fail("fls -r -p lists %d of the 600 names" % len(listed & set(names)))
    for n in names:
        if v.cat("/split/" + n) != data[n]:
            fail("ntfscat /split/%s" % n)
    record = v.record("split")
    before, depth = folder_blocks(v.image, record)
    if depth < 2 or len(before) < 10:
        fail("600 names make %d blocks, %d levels below the root" % (len(before), depth))
    for what, args in [("one more name", ["put", v.source(b"one more\n"), "/split/split 300 new.txt"]),
                       ("one name removed", ["rm", "/split/" + names[0]])]:
        with open(v.image, "rb") as f:
            image_before = f.read()
        if not v.probe_ok(*args):
            continue
        v.sound(what)
        after, _ = folder_blocks(v.image, record)
        changed = sum(1 for a, b in zip(before, after) if a != b) + abs(len(after) - len(before))
        if not 1 <= changed <= 3:
            fail("%s rewrote %d of the folder's %d index blocks" % (what, changed, len(before)))
        with open(v.image, "rb") as f:
            image_after = f.read()
        cluster = ntfs_checker.Volume(v.image).cluster
        clusters = sum(1 for at in range(0, len(image_after), cluster)
                       if image_after[at:at + cluster] != image_before[at:at + cluster])
        if clusters > 8:
            fail("%s changed %d clusters of the volume" % (what, clusters))
        before = after
    if v.cat("/split/split 300 new.txt") != b"one more\n" or v.cat("/split/" + names[0]) is not None:
        fail("the last put or rm is not seen by ntfscat")
    copy = os.path.join(v.work, "swapped.img")
    shutil.copy(v.image, copy)
    if not swap_subtrees(copy, record):
        fail("the top block has no two subnodes to swap")
    elif not any("outside its parent's range" in fault for fault in ntfs_checker.check(copy)):
        fail("the checker misses two subtrees swapped")


def check_large(v):
    data = os.urandom(100 << 20)
    if v.probe_ok("put", v.source(data), "/large.bin"):
        v.sound("put of 100 MiB")
        if v.cat("/large.bin") != data:
            fail("the 100 MiB file reads back otherwise")
    v.refused("a copy that cannot fit", "put", v.source(bytes(40 << 20)), "/more.bin")


def main(argv):
    if len(argv) < 3:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    if any(shutil.which(t) is None for t in TOOLS):
        print("a reference tool is missing", file=sys.stderr)
        return 77
    probe = argv[1]
    with tempfile.TemporaryDirectory() as work:
        if argv[2] == "many":
            check_many(Volume(probe, make_volume(work, 32 << 20), work))
        elif argv[2] == "split":
            check_split(Volume(probe, make_volume(work, 32 << 20), work))
        elif argv[2] == "large":
            check_large(Volume(probe, make_volume(work, 128 << 20), work))
        else:
            source = os.path.join(argv[2], argv[3])
            image = os.path.join(work, argv[3])
            shutil.copy(source, image)
            check_checker(work, image)
            fat = os.path.join(argv[2], "fat16.img")
            if os.path.exists(fat):
                copy = os.path.join(work, "fat16.img")
                shutil.copy(fat, copy)
                Volume(probe, copy, work).refused("a write on a FAT volume", "mkdir", "/x")
            check_changes(Volume(probe, image, work), argv[3] == "ntfs-4k.img")
    for text in FAILURES[:40]:
        print(text, file=sys.stderr)
    print("%d differences" % len(FAILURES))
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
