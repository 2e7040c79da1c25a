#!/usr/bin/env python3
"""Recovers every FAT volume of the fixtures through volprobe and compares the result with the
reference tools:

    fat_recover_reference_test.py VOLPROBE FIXTURES [IMAGE...]

- with -d, the set of (path, size, SHA-256) under the destination equals that of `fls -r -p`
  and `icat` (deleted files: `icat -r`), names as the engine converts them to code page 866 (cut where fls cuts them);
  names saved under numbered names are taken back through the rename batch;
- live files keep `istat`'s modification time (to the 2 seconds DOS keeps);
- the summary counts the files saved;
- nothing is made beside the destination, the batch holds only rename and note lines, and the
  image is unchanged (checked by main).
Exits 1 and names every difference when there is one.
"""
import hashlib
import os
import re
import shutil
import subprocess
import sys
import tempfile
from datetime import datetime, timezone

sys.dont_write_bytecode = True  # nothing is written beside the sources
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fsprobe"))
from reference_lib import fail, main  # noqa: E402
from fat_reference_test import TSK_NAME_LIMIT, as_866, run  # noqa: E402

BATCH = "lrename.bat"
BATCH_LINE = re.compile(r'^(ren "([^"%&|<>^]*)" "([^"%&|<>^]*)"|rem (\S+)( [0-9A-F]+)?|rem \d+ - name counter)$')


def reference(image, offset):
    """path -> (size, sha256, inode, deleted) of every regular file fls lists."""
    files = {}
    for line in run(["fls", "-o", str(offset), "-r", "-p", image]).splitlines():
        m = re.match(r"^r/r (\* )?(\d+)(\(realloc\))?:\t(.*)$", line)
        if not m or m.group(4).endswith("(Volume Label Entry)") or m.group(4).startswith("$"):
            continue
        deleted = m.group(1) is not None
        data = run(["icat", "-o", str(offset)] + (["-r"] if deleted else []) + [image, m.group(2)], binary=True)
        path = "/".join(as_866(part) for part in m.group(4).split("/"))
        files[path] = (len(data), hashlib.sha256(data).hexdigest(), int(m.group(2)), deleted)
    return files


def restore_names(dest, name):
    """Output path (with "\\") -> the name it stands for, from the batch; its bad lines fail."""
    names = {}
    path = os.path.join(dest, BATCH)
    if not os.path.exists(path):
        return names
    with open(path, "rb") as f:
        text = f.read().decode("cp866")
    for line in text.split("\r\n")[:-1]:
        m = BATCH_LINE.match(line)
        if not m:
            fail(name, "the batch holds %r" % line)
        elif m.group(2) is not None:
            names[m.group(2)] = m.group(3)
        elif m.group(4) is not None and m.group(5):
            names[m.group(4)] = bytes.fromhex(m.group(5).strip()).decode("cp866")
    if "\r\n" not in text or text.split("\r\n")[-1] != "":
        fail(name, "the batch does not end in CR LF")
    return names


def ours(dest, name):
    names = restore_names(dest, name)
    files = {}
    for folder, _, entries in os.walk(dest):
        for entry in entries:
            full = os.path.join(folder, entry)
            rel = os.path.relpath(full, dest)
            if rel == BATCH:
                continue
            parts = rel.split(os.sep)
            # Host names are UTF-8 of the code page 866 names; the batch speaks code page 866.
            restored = [names.get("\\".join(parts[:i + 1]), parts[i]) for i in range(len(parts))]
            with open(full, "rb") as f:
                data = f.read()
            # fls cuts names at its limit.
            files["/".join(part[:TSK_NAME_LIMIT] for part in restored)] = (len(data), hashlib.sha256(data).hexdigest(), os.stat(full).st_mtime)
    return files


def modified(image, offset, inode):
    m = re.search(r"^Written:\t(\d+-\d+-\d+ \d+:\d+:\d+)", run(["istat", "-o", str(offset), image, str(inode)]), re.M)
    if not m:
        return None
    t = datetime.strptime(m.group(1), "%Y-%m-%d %H:%M:%S").replace(tzinfo=timezone.utc).timestamp()
    return t - t % 2


def check_volume(probe, image, offset):
    name = "%s@%d" % (os.path.basename(image), offset)
    scratch = tempfile.mkdtemp(prefix="recover-")
    try:
        dest = os.path.join(scratch, "dest")
        os.mkdir(dest)
        result = subprocess.run([probe, image, str(offset), "recover", dest, "-d"], capture_output=True)
        out = result.stdout.decode("utf-8", "replace")
        if result.returncode != 0:
            fail(name, "recover: status %d, %s" % (result.returncode, result.stderr.decode("utf-8", "replace")))
            return
        if sorted(os.listdir(scratch)) != ["dest"]:
            fail(name, "made beside the destination: %s" % os.listdir(scratch))
        got, want = ours(dest, name), reference(image, offset)
        for path in sorted(set(got) | set(want)):
            if path not in got:
                fail(name, "%s not recovered" % path)
            elif path not in want:
                fail(name, "%s recovered, fls has no such file" % path)
            elif got[path][:2] != want[path][:2]:
                fail(name, "%s: %s, icat gives %s" % (path, got[path][:2], want[path][:2]))
            elif not want[path][3] and modified(image, offset, want[path][2]) != got[path][2]:
                fail(name, "%s: modified %s, istat says %s" % (path, got[path][2],
                                                             modified(image, offset, want[path][2])))
        m = re.search(r"^Saved (\d+) file\(s\)", out, re.M)
        if not m or int(m.group(1)) != len(want):
            fail(name, "the summary does not count %d files: %r" % (len(want), out))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv, __doc__, "fat-volumes.list", check_volume))
