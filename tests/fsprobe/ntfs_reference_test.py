#!/usr/bin/env python3
"""Compares the NTFS engine, through fsprobe, with the reference tools on every NTFS volume of
the fixtures:

    ntfs_reference_test.py FSPROBE FIXTURES [IMAGE...]

- every folder's listing equals `ntfsls -a -s -i -p DIR` (a DOS name `ntfsls -x` shows beside a
  long name is no line of its own), in the volume's collation order (its $UpCase, then the
  units as stored), with the types `fls` gives; `ls -d` lists the same;
- every file's data equals `icat` and, for files outside the system records, `ntfscat`, by
  path and by id; a file whose data `istat` calls sparse gives the engine's error instead;
- the attributes of the folders and of the first files of each folder, by type and name,
  equal `icat REC-TYPE-ID` as stored; a folder's index allocation with its update sequences
  applied equals `ntfscat -a 0xA0 -n $I30`, a named stream `ntfscat -a 0x80 -n NAME`;
- the label equals `ntfslabel`; the image's checksum is the same after all of it.

The reference tools must leave standard error empty. Exits 1 and names every difference when
there is one, 77 when a reference tool is missing.
"""
import concurrent.futures
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True  # nothing is written beside the sources
from reference_lib import fail, main  # noqa: E402
TOOLS = ["ntfsls", "ntfscat", "ntfslabel", "icat", "istat", "fls"]
ENV = dict(os.environ, LC_ALL="C.UTF-8")
FIRST_USER_RECORD = 16   # records below are the volume's own files, which ntfscat reads its way
FILES_PER_FOLDER = 5     # files of each folder whose every attribute is compared
SKIP = 77


class ToolError(Exception):
    pass


def run(args, check=True):
    """(status, stdout bytes, stderr text); a reference tool that fails or complains raises."""
    result = subprocess.run(args, capture_output=True, env=ENV)
    err = result.stderr.decode("utf-8", "replace")
    if check and (result.returncode != 0 or err):
        raise ToolError("%s: status %d, stderr %r" % (" ".join(args), result.returncode, err))
    return result.returncode, result.stdout, err


def units(name):
    b = name.encode("utf-16-le", "surrogatepass")
    return [b[i] | b[i + 1] << 8 for i in range(0, len(b), 2)]


class Volume:
    def __init__(self, probe, image, offset, scratch):
        self.probe, self.image, self.offset = probe, image, offset
        self.name = "%s@%d" % (os.path.basename(image), offset)
        # The ntfs-3g tools take a volume from its first byte: a partition is copied out.
        self.whole = image
        if offset != 0:
            self.whole = os.path.join(scratch, "volume.img")
            with open(image, "rb") as src, open(self.whole, "wb") as dst:
                src.seek(offset * 512)
                boot = src.read(512)
                sectors = int.from_bytes(boot[0x28:0x30], "little") + 1  # the backup boot sector too
                src.seek(offset * 512)
                dst.write(src.read(sectors * int.from_bytes(boot[0x0B:0x0D], "little")))
        upcase = self.tsk("icat", "10")
        self.upcase = [upcase[i] | upcase[i + 1] << 8 for i in range(0, len(upcase), 2)]

    def fsprobe(self, *args):
        return run([self.probe, args[0], self.image, str(self.offset)] + list(args[1:]), check=False)

    def tsk(self, tool, *args):
        return run([tool, "-o", str(self.offset), self.image] + list(args))[1]

    def ntfsls(self, folder, *flags):
        """(record, name) of each entry ntfsls lists in FOLDER, "." and ".." left out."""
        out = run(["ntfsls", "-a", "-s", "-i"] + list(flags) + ["-p", "/" + folder, self.whole])[1]
        entries = []
        for line in out.decode("utf-8").splitlines():
            m = re.match(r"^\s*(\d+) (.*)$", line)
            if m and m.group(2) not in (".", ".."):
                entries.append((int(m.group(1)), m.group(2)))
        return entries

    def collation_key(self, name):
        u = units(name)
        return ([self.upcase[c] if c < len(self.upcase) else c for c in u], u)


def parse_listing(text):
    items = []
    for line in text.decode("utf-8").splitlines():
        kind, ident, size, path = line.split("\t")
        items.append((kind, int(ident), int(size), path))
    return items


def parent_of(path):
    return path.rsplit("/", 1)[0] if "/" in path else ""


def fls_entries(v, record):
    """The type ("d" or "f") of each record fls lists in folder RECORD, and its (record, name)
    pairs, a stream's name cut at its colon."""
    kinds, named = {}, []
    for line in v.tsk("fls", str(record)).decode("utf-8").splitlines():
        m = re.match(r"^([a-z-])/([a-z-]) (\d+)-\d+-\d+:\t([^:]*)", line)
        if not m:
            continue
        r = int(m.group(3))
        kinds[r] = "d" if m.group(1) == "d" or kinds.get(r) == "d" else "f"
        if (r, m.group(4)) not in named:
            named.append((r, m.group(4)))
    return kinds, named


def compare_listing(v):
    status, out, err = v.fsprobe("ls")
    if status != 0:
        fail(v.name, "ls failed: %s" % err.strip())
        return []
    items = parse_listing(out)
    if v.fsprobe("ls", "-d")[1] != out:
        fail(v.name, "ls -d lists other entries than ls")
    folders = [("", 5)] + [(p, r) for k, r, _, p in items if k == "d"]
    for folder, record in folders:
        ours = [(r, p.rsplit("/", 1)[-1]) for _, r, _, p in items if parent_of(p) == folder]
        kinds, named = fls_entries(v, record)
        if folder == "$Extend":
            # ntfsls cannot tell the type of its view indexes and says so on standard error.
            ref = named
        else:
            plain = v.ntfsls(folder)
            listed = {r for r, _ in plain}
            # A name shown only with -x (DOS) stands for its file when the file has no other name here.
            ref = plain + [e for e in v.ntfsls(folder, "-x") if e[0] not in listed]
        ref.sort(key=lambda e: v.collation_key(e[1]))
        if ours != ref:
            fail(v.name, "/%s: listing differs from ntfsls:\n  ours:   %s\n  ntfsls: %s" % (folder, ours, ref))
        for kind, r, _, p in items:
            if parent_of(p) == folder and kinds.get(r) != kind:
                fail(v.name, "%s: type %s, fls %s" % (p, kind, kinds.get(r)))
    return items


def istat_attrs(v, record):
    """(type, id, name, description) of each attribute istat lists."""
    attrs = []
    for line in v.tsk("istat", str(record)).decode("utf-8").splitlines():
        m = re.match(r"^Type: \S+ \((\d+)-(\d+)\)\s+Name: (.*?)\s{3}(.*)$", line)
        if m:
            attrs.append((int(m.group(1)), int(m.group(2)), None if m.group(3) == "N/A" else m.group(3), m.group(4)))
    return attrs


def check_file(v, record, size, paths):
    """The differences of one file's data, by id and by each of its paths."""
    problems = []
    status, ours, err = v.fsprobe("cat", "--id", str(record))
    data = [a for a in istat_attrs(v, record) if a[0] == 0x80 and a[2] is None]
    if data and "Sparse" in data[0][3]:
        if status != 1 or "8003h" not in err:
            problems.append("id %d: a sparse file gives status %d, %r" % (record, status, err))
        return problems
    if not data:
        if status != 1 or "8005h" not in err:
            problems.append("id %d: no unnamed data, yet status %d, %r" % (record, status, err))
        return problems
    if status != 0:
        return ["id %d: cat failed: %s" % (record, err.strip())]
    icat = v.tsk("icat", "%d-128-%d" % (record, data[0][1]))
    if ours != icat:
        problems.append("id %d: %d bytes differ from icat's %d" % (record, len(ours), len(icat)))
    if len(ours) != size:
        problems.append("id %d: %d bytes, ls says %d" % (record, len(ours), size))
    for path in paths:
        if record >= FIRST_USER_RECORD:
            ntfscat = run(["ntfscat", v.whole, "/" + path])[1]
            if ours != ntfscat:
                problems.append("%s: %d bytes differ from ntfscat's %d" % (path, len(ours), len(ntfscat)))
        try:
            path.encode("cp866")
        except UnicodeEncodeError:
            continue  # the virtual PC passes arguments in code page 866
        status, by_path, err = v.fsprobe("cat", path)
        if status != 0 or by_path != ours:
            problems.append("%s: cat by path gives status %d, %d bytes, %r" % (path, status, len(by_path), err))
    return problems


def apply_fixups(data, size):
    """An index allocation's blocks of SIZE bytes with their update sequences applied."""
    out = bytearray(data)
    for block in range(0, len(out) - size + 1, size):
        usa, count = int.from_bytes(out[block + 4:block + 6], "little"), int.from_bytes(out[block + 6:block + 8], "little")
        stride = size // (count - 1) if count > 1 else size
        for i in range(1, count):
            at = block + i * stride - 2
            out[at:at + 2] = out[block + usa + 2 * i:block + usa + 2 * i + 2]
    return bytes(out)


def check_attrs(v, record):
    problems = []
    attrs = istat_attrs(v, record)
    for type_, ident, name, desc in attrs:
        if sum(1 for a in attrs if a[0] == type_ and a[2] == name) > 1 or "Sparse" in desc:
            continue  # --attr names an attribute by type and name, and reads no sparse value
        spec = "%X" % type_ + (":" + name if name is not None else "")
        status, ours, err = v.fsprobe("cat", "--id", str(record), "--attr", spec)
        if status != 0:
            problems.append("id %d --attr %s: %s" % (record, spec, err.strip()))
            continue
        icat = v.tsk("icat", "%d-%d-%d" % (record, type_, ident))
        sizes = re.search(r"size: (\d+)\s+init_size: (\d+)", desc)
        if sizes and int(sizes.group(2)) < int(sizes.group(1)) and len(icat) == int(sizes.group(2)):
            icat += bytes(int(sizes.group(1)) - len(icat))  # icat stops where ntfscat gives zeros
        if ours != icat:
            problems.append("id %d --attr %s: %d bytes differ from icat's %d" % (record, spec, len(ours), len(icat)))
        if type_ == 0xA0 and name == "$I30":
            root = v.fsprobe("cat", "--id", str(record), "--attr", "90:$I30")[1]
            size = int.from_bytes(root[8:12], "little")
            ntfscat = run(["ntfscat", "-a", "0xA0", "-n", "$I30", "-i", str(record), v.whole])[1]
            if size == 0 or apply_fixups(ours, size) != ntfscat:
                problems.append("id %d: the index allocation, fixed up, differs from ntfscat's" % record)
        if type_ == 0x80 and name is not None and record >= FIRST_USER_RECORD:
            if ours != run(["ntfscat", "-a", "0x80", "-n", name, "-i", str(record), v.whole])[1]:
                problems.append("id %d --attr %s: differs from ntfscat" % (record, spec))
    return problems


def compare_contents(v, items):
    files = {}
    for kind, record, size, path in items:
        if kind == "f":
            files.setdefault(record, (size, []))[1].append(path)
    sample = {5} | {r for k, r, _, _ in items if k == "d"}
    per_folder = {}
    for kind, record, _, path in items:
        if kind == "f" and len(per_folder.setdefault(parent_of(path), set())) < FILES_PER_FOLDER:
            per_folder[parent_of(path)].add(record)
    for records in per_folder.values():
        sample |= records
    with concurrent.futures.ThreadPoolExecutor(max_workers=4) as pool:
        jobs = [pool.submit(check_file, v, r, size, paths) for r, (size, paths) in sorted(files.items())]
        jobs += [pool.submit(check_attrs, v, r) for r in sorted(sample)]
        for job in jobs:
            for text in job.result():
                fail(v.name, text)


def compare_label(v):
    status, out, err = v.fsprobe("label")
    ours = out.decode("utf-8").strip() if status == 0 else None
    theirs = run(["ntfslabel", v.whole])[1].decode("utf-8").strip()
    if ours != theirs:
        fail(v.name, "label %r (%s), ntfslabel %r" % (ours, err.strip(), theirs))


def check_volume(probe, image, offset):
    with tempfile.TemporaryDirectory() as scratch:
        try:
            v = Volume(probe, image, offset, scratch)
            items = compare_listing(v)
            compare_contents(v, items)
            compare_label(v)
        except ToolError as e:
            fail("%s@%d" % (os.path.basename(image), offset), "a reference tool failed: %s" % e)


if __name__ == "__main__":
    missing = [t for t in TOOLS if shutil.which(t) is None]
    if missing:
        print("skipped: %s not installed" % ", ".join(missing))
        sys.exit(SKIP)
    sys.exit(main(sys.argv, __doc__, "ntfs-volumes.list", check_volume))
