"""What the reference comparisons share: the list of differences, checksums, and the walk over
the volumes a fixture list names."""
import hashlib
import os
import sys

FAILURES = []


def fail(volume, text):
    FAILURES.append("%s: %s" % (volume, text))


def md5(path):
    h = hashlib.md5()
    with open(path, "rb") as f:
        for piece in iter(lambda: f.read(1 << 20), b""):
            h.update(piece)
    return h.hexdigest()


def main(argv, usage, list_name, check_volume):
    """Runs check_volume(probe, image, offset) on each volume of the fixtures' LIST_NAME (those
    of the images argv names after the fixture folder, or all), checks that none changed, and
    gives the exit status: 1 when there is a difference or no volume, 2 for a bad command."""
    if len(argv) < 3:
        print(usage.strip(), file=sys.stderr)
        return 2
    probe, fixtures = argv[1], argv[2]
    wanted = set(argv[3:])
    with open(os.path.join(fixtures, list_name)) as f:
        volumes = [line.split() for line in f if line.strip()]
    checked = 0
    for name, offset in volumes:
        if wanted and name not in wanted:
            continue
        image = os.path.join(fixtures, name)
        before = md5(image)
        check_volume(probe, image, int(offset))
        if md5(image) != before:
            fail("%s@%s" % (name, offset), "the image changed")
        checked += 1
    for text in FAILURES:
        print(text, file=sys.stderr)
    if checked == 0:
        print("no volume checked", file=sys.stderr)
        return 1
    print("%d volumes checked, %d differences" % (checked, len(FAILURES)))
    return 1 if FAILURES else 0
