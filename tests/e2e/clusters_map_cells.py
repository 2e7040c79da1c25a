"""The clusters map as the screen dumps show it: each cluster's symbol and colour.

Used by the clusters-map checks: they read the dumps written with "dump-attr" while the map
filled the lower pane, locate the lines through the cursor cluster the info line names, and
compare the cells with what the reference tools say of each cluster.
"""
import re

PER_LINE = 75  # an 80-column screen: the map's 78 columns less its margins
FIRST_X = 2    # the frame, then the map's first item column


def read_dump(path):
    """The text rows and the attribute rows of a dump-attr file."""
    lines = open(path, encoding="utf-8").read().split("\n")
    at = lines.index("attributes:")
    text = lines[:at]
    attrs = [bytes.fromhex(r) for r in lines[at + 1:at + 1 + len(text)] if re.fullmatch(r"[0-9A-F]+", r)]
    return text, attrs


def map_info(text):
    """The info line's cluster, cluster count and rest, with its row."""
    for y, row in enumerate(text):
        m = re.match(r"║\[(\d+)/(\d+)\](.*?)\s*║$", row)
        if m:
            return y, int(m[1]), int(m[2]), m[3].strip()
    raise SystemExit("no clusters map info line on the screen")


def map_cells(path):
    """{cluster: (symbol, attribute)} of a dump, the cursor's cell left out, and the count."""
    text, attrs = read_dump(path)
    info_row, cursor, count, _ = map_info(text)
    title = max(y for y in range(info_row) if "Clusters Map" in text[y])
    rows = range(title + 1, info_row)
    x = FIRST_X + cursor % PER_LINE
    hits = [y for y in rows if attrs[y][x] in (0xF9, 0x9F)]
    if len(hits) != 1:
        raise SystemExit(f"{path}: the cursor cluster {cursor} is not on the screen once ({hits})")
    cells = {}
    for y in rows:
        line = cursor // PER_LINE + (y - hits[0])
        if line < 0:
            continue
        for i in range(PER_LINE):
            c = line * PER_LINE + i
            if c >= count or c == cursor:
                continue
            cells[c] = (text[y][FIRST_X + i], attrs[y][FIRST_X + i])
    return cells, count


def all_cells(paths):
    """The cells of several dumps together, and the cluster count they agree on."""
    cells, counts = {}, set()
    for p in paths:
        c, n = map_cells(p)
        cells.update(c)
        counts.add(n)
    if len(counts) != 1:
        raise SystemExit(f"the dumps disagree on the cluster count: {counts}")
    return cells, counts.pop()


FREE = 0x8F  # a free cluster whose allocation agrees: the plain row colour, not reversed
