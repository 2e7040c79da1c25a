#!/usr/bin/env python3
"""The NTFS volume a scan finds on a disk whose table and boot sectors are gone, opened from the
scan's candidate, against fls and istat of the same volume before the damage:

    ntfs_scan_volume_test.py VOLPROBE FIXTURES

volprobe lists "IMAGE scan" (the index walk and the folder tree from every MFT record, deleted
files included); the reference tools read the undamaged image at the volume's start.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ntfs_volume_reference_test as ref  # noqa: E402

# The damaged image, the undamaged one and the volume's start in it.
CASES = [("lost-ntfs.img", "ntfs-unaligned.img", 5001), ("lost-ntfs-mft.img", "ntfs-unaligned.img", 5001)]


class ScannedVolume(ref.Volume):
    def __init__(self, probe, lost, whole, offset):
        super().__init__(probe, whole, offset)
        self.lost = lost
        self.name = "%s (scan)" % os.path.basename(lost)

    def volprobe(self, *args):
        return ref.run([self.probe, self.lost, "scan"] + list(args))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    probe, fixtures = sys.argv[1:]
    if shutil.which("fls") is None:
        sys.exit(77)
    for lost, whole, offset in CASES:
        paths = [os.path.join(fixtures, name) for name in (lost, whole)]
        if not all(os.path.exists(p) for p in paths):
            print("fixture missing: %s" % paths)
            sys.exit(77)
        v = ScannedVolume(probe, paths[0], paths[1], offset)
        ref.compare_live(v)
        ref.compare_tree(v)
        print("ok: %s" % v.name)


if __name__ == "__main__":
    main()
