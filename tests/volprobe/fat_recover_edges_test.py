#!/usr/bin/env python3
"""The edges of recovery through volprobe on small FAT volumes made here with mkfs.fat and
mcopy:

    fat_recover_edges_test.py VOLPROBE

- a file whose size field runs past its chain ends where the chain ends, and the summary says
  it was cut;
- with short names the numbers go on from the counter line an earlier run left in the batch,
  a numbered file left without its batch is passed over, and the batch's rename lines give
  back the names;
- a second run into the same folder saves name(1).ext and name(1) beside the first copies;
- a folder that holds itself through a damaged entry is saved once, and the run ends;
- a path too long for DOS gives a numbered name, and where even that does not fit the file is
  not saved (nothing cut in a name) and the summary counts it;
- a file past the size limit of the destination (RLIMIT_FSIZE, with volprobe told the limit)
  goes on in numbered part files: NAME.001 for a short name, name.ext.001 for a long one;
- a destination that fills up (a tmpfs of 64 KiB, where root may mount one) gives the question
  for another folder and goes on there, nothing written before lost.
The images are unchanged by every run.
"""
import hashlib
import os
import re
import resource
import shutil
import signal
import struct
import subprocess
import sys
import tempfile

FAILURES = []


def check(ok, text):
    if not ok:
        FAILURES.append(text)


def sh(args):
    return subprocess.run(args, check=True, capture_output=True)


def build(scratch, name, files, size_kib=1024):
    image = os.path.join(scratch, name)
    sh(["mkfs.fat", "-C", "-F", "12", image, str(size_kib)])
    for file_name, data in files:
        path = os.path.join(scratch, "src-" + file_name)
        with open(path, "wb") as f:
            f.write(data)
        sh(["mcopy", "-i", image, path, "::/" + file_name])
    return image


def recover(probe, image, dest, *options):
    with open(image, "rb") as f:
        before = hashlib.sha256(f.read()).hexdigest()
    result = subprocess.run([probe, image, "0", "recover", dest] + list(options), capture_output=True)
    with open(image, "rb") as f:
        check(hashlib.sha256(f.read()).hexdigest() == before, "%s changed" % image)
    check(result.returncode == 0, "recover %s: %r" % (options, result.stderr))
    return result.stdout.decode("utf-8", "replace")


def root_entries(image):
    with open(image, "rb") as f:
        boot = f.read(512)
    bps, spc, reserved, fats = struct.unpack_from("<H", boot, 11)[0], boot[13], struct.unpack_from("<H", boot, 14)[0], boot[16]
    entries, spf = struct.unpack_from("<H", boot, 17)[0], struct.unpack_from("<H", boot, 22)[0]
    return (reserved + fats * spf) * bps, entries, bps * spc


def size_past_chain(probe, scratch):
    data = bytes(range(256)) * 12  # 3072 bytes
    image = build(scratch, "size.img", [("BIG.BIN", data)])
    root, entries, cluster = root_entries(image)
    with open(image, "r+b") as f:
        f.seek(root)
        table = bytearray(f.read(entries * 32))
        at = next(i for i in range(0, len(table), 32) if table[i:i + 11] == b"BIG     BIN")
        struct.pack_into("<I", table, at + 28, 0x7FFFFFF0)
        f.seek(root)
        f.write(table)
    dest = os.path.join(scratch, "size-dest")
    os.mkdir(dest)
    out = recover(probe, image, dest)
    saved = open(os.path.join(dest, "BIG.BIN"), "rb").read()
    chain = -(-len(data) // cluster) * cluster
    check(len(saved) == chain and saved[:len(data)] == data, "size past the chain: %d bytes saved, chain %d" %
          (len(saved), chain))
    check(re.search(r"^1 cut where their data ends$", out, re.M) is not None, "size past the chain: %r" % out)


def short_names(probe, scratch):
    image = build(scratch, "short.img", [("readme.txt", b"r" * 10), ("Long File Name.data", b"l" * 20),
                                         ("NOEXT", b"")])
    dest = os.path.join(scratch, "short-dest")
    os.mkdir(dest)
    with open(os.path.join(dest, "lrename.bat"), "wb") as f:
        f.write(b"ren \"00000041.txt\" \"old.txt\"\r\nrem 41 - name counter\r\n")
    recover(probe, image, dest, "-s")
    names = sorted(n for n in os.listdir(dest) if n != "lrename.bat")
    check(names == ["00000042.TXT", "00000043.dat", "00000044"], "short names: %s" % names)
    lines = open(os.path.join(dest, "lrename.bat"), "rb").read().decode("cp866").split("\r\n")
    want = ['ren "00000042.TXT" "README.TXT"', 'ren "00000043.dat" "Long File Name.data"', 'ren "00000044" "NOEXT"',
            "rem 45 - name counter", ""]
    check(lines[2:] == want, "short names' batch: %r" % lines)
    # A numbered name an earlier run left without its batch is passed over, never overwritten,
    # and the batch names only files that were made.
    dest = os.path.join(scratch, "short-kept")
    os.mkdir(dest)
    with open(os.path.join(dest, "00000000.TXT"), "wb") as f:
        f.write(b"kept")
    recover(probe, image, dest, "-s")
    check(open(os.path.join(dest, "00000000.TXT"), "rb").read() == b"kept", "short names: a kept file was written")
    check(open(os.path.join(dest, "00000001.TXT"), "rb").read() == b"r" * 10, "short names: %s" % os.listdir(dest))
    lines = open(os.path.join(dest, "lrename.bat"), "rb").read().decode("cp866").split("\r\n")
    check(lines[0] == 'ren "00000001.TXT" "README.TXT"', "short names' batch after a kept name: %r" % lines)


def same_names(probe, scratch):
    image = build(scratch, "same.img", [("readme.txt", b"one"), ("NOEXT", b"two")])
    dest = os.path.join(scratch, "same-dest")
    os.mkdir(dest)
    recover(probe, image, dest)
    recover(probe, image, dest)
    names = sorted(os.listdir(dest))
    check(names == ["NOEXT", "NOEXT(1)", "README(1).TXT", "README.TXT"], "same names: %s" % names)


def self_holding_folder(probe, scratch):
    image = build(scratch, "loop.img", [])
    sh(["mmd", "-i", image, "::/A"])
    sh(["mmd", "-i", image, "::/A/B"])
    with open(os.path.join(scratch, "f.txt"), "wb") as f:
        f.write(b"in A\n")
    sh(["mcopy", "-i", image, os.path.join(scratch, "f.txt"), "::/A/F.TXT"])
    root, entries, cluster = root_entries(image)
    with open(image, "r+b") as f:
        f.seek(root)
        table = f.read(entries * 32)
        at = next(i for i in range(0, len(table), 32) if table[i:i + 11] == b"A          ")
        a_cluster = struct.unpack_from("<H", table, at + 26)[0]
        data = root + entries * 32
        folder = data + (a_cluster - 2) * cluster
        f.seek(folder)
        block = bytearray(f.read(cluster))
        b = next(i for i in range(0, len(block), 32) if block[i:i + 11] == b"B          ")
        # B's entry in A points back at A itself.
        struct.pack_into("<H", block, b + 26, a_cluster)
        f.seek(folder)
        f.write(block)
    dest = os.path.join(scratch, "loop-dest")
    os.mkdir(dest)
    out = recover(probe, image, dest)
    saved = sorted(os.path.relpath(os.path.join(d, n), dest) for d, _, files in os.walk(dest) for n in files)
    check(saved[:1] == ["A/F.TXT"] and len(saved) <= 2, "self-holding folder: %s" % saved)
    check(re.search(r"^Saved \d+ file", out, re.M) is not None, "self-holding folder: %r" % out)


def long_paths(probe, scratch):
    image = build(scratch, "long.img", [("Quite a long file name.text", b"long"), ("SHORT.TXT", b"short")])
    # The DOS path of the destination is C: and the host path with backslashes; a DOS path
    # holds 259 characters.
    deep = os.path.join(scratch, "d" * 100, "e" * 100)
    room = 259 - len("C:" + deep + "\\")
    # Room for a numbered name (8.3) where the long name does not fit.
    dest = deep + "x" * (room - 12)
    os.makedirs(dest)
    out = recover(probe, image, dest)
    check(sorted(os.listdir(dest)) == ["00000000.tex", "SHORT.TXT", "lrename.bat"], "long paths: %s" % os.listdir(dest))
    check(re.search(r"^1 saved under numbered names", out, re.M) is not None, "long paths: %r" % out)
    # Room for SHORT.TXT only: the other file is not saved, and the summary says why.
    dest = deep + "y" * (room - 10)
    os.makedirs(dest)
    out = recover(probe, image, dest)
    check(sorted(os.listdir(dest)) == ["SHORT.TXT"], "long paths: %s" % os.listdir(dest))
    check(re.search(r"^1 failed$", out, re.M) is not None and re.search(r"^1 with a path too long$", out, re.M),
          "long paths: %r" % out)


def size_limit(probe, scratch):
    short, long_ = bytes(range(256)) * 586, bytes(range(255, -1, -1)) * 300  # 150016 and 76800 bytes
    image = build(scratch, "limit.img", [("A0.BIN", short), ("movie.mpeg", long_)])
    dest = os.path.join(scratch, "limit-dest")
    os.mkdir(dest)
    limit = 65536

    def capped():
        signal.signal(signal.SIGXFSZ, signal.SIG_IGN)
        resource.setrlimit(resource.RLIMIT_FSIZE, (limit, limit))
    result = subprocess.run([probe, image, "0", "recover", dest, "-l", str(limit)], capture_output=True,
                            preexec_fn=capped)
    check(result.returncode == 0, "size limit: %r" % result.stderr)
    parts = sorted(os.listdir(dest))
    check(parts == ["A0.001", "A0.002", "A0.BIN", "movie.mpeg", "movie.mpeg.001"], "size limit: %s" % parts)

    def joined(*names):
        return b"".join(open(os.path.join(dest, n), "rb").read() for n in names if os.path.exists(os.path.join(dest, n)))
    check(joined("A0.BIN", "A0.001", "A0.002") == short, "size limit: the parts of A0.BIN differ")
    check(joined("movie.mpeg", "movie.mpeg.001") == long_, "size limit: the parts of movie.mpeg differ")
    check(b"Continue writing to the next file:" in result.stdout, "size limit: no question %r" % result.stdout)


def full_destination(probe, scratch):
    mount = os.path.join(scratch, "small")
    os.mkdir(mount)
    if subprocess.run(["mount", "-t", "tmpfs", "-o", "size=64k", "tmpfs", mount], capture_output=True).returncode:
        print("full destination: no tmpfs can be mounted here, not checked")
        return
    try:
        files = [("A%d.BIN" % i, bytes([i]) * 30000) for i in range(4)]
        image = build(scratch, "full.img", files)
        next_folder = os.path.join(scratch, "next")
        os.mkdir(next_folder)
        out = recover(probe, image, mount, "-n", next_folder)
        check("message: Can't write more\nPossible reason - not enough space." in out, "full: %r" % out)
        check("question: Continue write to folder:" in out, "full: no question for the next folder: %r" % out)
        for name, data in files:
            first = os.path.join(mount, name)
            later = os.path.join(next_folder, name)
            got = (open(first, "rb").read() if os.path.exists(first) else b"") + \
                  (open(later, "rb").read() if os.path.exists(later) else b"")
            # A file begun in the full folder goes on from where it stopped in the next one.
            check(got == data, "full: %s is %d bytes" % (name, len(got)))
            check(not os.path.exists(first) or os.path.getsize(first) > 0, "full: %s left empty" % name)
    finally:
        subprocess.run(["umount", mount])


def main(argv):
    if len(argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    scratch = tempfile.mkdtemp(prefix="recover-edges-")
    try:
        for case in (size_past_chain, short_names, same_names, self_holding_folder, long_paths, size_limit,
                     full_destination):
            case(argv[1], scratch)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
    for text in FAILURES:
        print(text, file=sys.stderr)
    return 1 if FAILURES else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
