"""A consistency check of an NTFS volume image, written from the on-disk format: what the
write engine must keep true besides what the reference tools look at.

check(path) returns a list of faults (empty: sound):
- every cluster of every non-resident run is set in $Bitmap, and no cluster is claimed twice;
- $MFT's $BITMAP bit equals the in-use flag of every record;
- every INDX block in use passes its update sequence and signature;
- every index node is sorted by the volume's $UpCase (letter case ignored, then unit by unit),
  holds only keys between those of the entries around it, and has subnodes on all its entries
  or none; every leaf lies at one depth; every block marked in use is under exactly one entry;
- every index entry names an in-use base record, with its sequence number, holding a
  $FILE_NAME equal to the entry's key name with the folder as parent;
- records 0-3 equal $MFTMirr's.
"""
import struct


class Volume:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        d = self.data
        self.bps = struct.unpack_from("<H", d, 11)[0]
        self.cluster = self.bps * d[13]
        self.clusters = struct.unpack_from("<Q", d, 0x28)[0] * self.bps // self.cluster
        self.mft_lcn = struct.unpack_from("<Q", d, 0x30)[0]
        self.mirr_lcn = struct.unpack_from("<Q", d, 0x38)[0]
        c = struct.unpack_from("<b", d, 0x40)[0]
        self.record_size = c * self.cluster if c > 0 else 1 << -c
        c = struct.unpack_from("<b", d, 0x44)[0]
        self.index_size = c * self.cluster if c > 0 else 1 << -c
        first = self.fixup(self.at(self.mft_lcn * self.cluster, self.record_size), b"FILE")
        self.mft_runs = None
        for a in self.attrs(first):
            if a["type"] == 0x80 and a["name"] == "":
                self.mft_runs = a["runs"]
                self.mft_size = a["size"]
        self.record_count = self.mft_size // self.record_size

    def at(self, offset, n):
        return bytearray(self.data[offset:offset + n])

    def fixup(self, buf, sig):
        if buf[:4] != sig:
            return None
        off, count = struct.unpack_from("<HH", buf, 4)
        stride = 512
        if count - 1 != len(buf) // stride:
            return None
        usn = buf[off:off + 2]
        for i in range(1, count):
            if buf[i * stride - 2:i * stride] != usn:
                return None
            buf[i * stride - 2:i * stride] = buf[off + 2 * i:off + 2 * i + 2]
        return buf

    def read_runs(self, runs, size):
        out = bytearray()
        for lcn, length in runs:
            if lcn is None:
                out += bytes(length * self.cluster)
            else:
                out += self.data[lcn * self.cluster:(lcn + length) * self.cluster]
        return bytes(out[:size])

    def record(self, n):
        raw = self.read_runs(self.mft_runs, (n + 1) * self.record_size)[n * self.record_size:]
        return self.fixup(bytearray(raw), b"FILE")

    @staticmethod
    def decode_runs(buf, at):
        runs, lcn = [], 0
        while buf[at] != 0:
            h = buf[at]
            ln, lo = h & 15, h >> 4
            length = int.from_bytes(buf[at + 1:at + 1 + ln], "little")
            if lo:
                lcn += int.from_bytes(buf[at + 1 + ln:at + 1 + ln + lo], "little", signed=True)
                runs.append((lcn, length))
            else:
                runs.append((None, length))
            at += 1 + ln + lo
        return runs

    def attrs(self, rec):
        if rec is None:
            return []
        out, at = [], struct.unpack_from("<H", rec, 0x14)[0]
        while at + 8 <= len(rec):
            t, ln = struct.unpack_from("<II", rec, at)
            if t == 0xFFFFFFFF or ln < 0x18:
                break
            a = rec[at:at + ln]
            name = a[struct.unpack_from("<H", a, 10)[0]:][:2 * a[9]].decode("utf-16-le")
            e = {"type": t, "name": name, "resident": a[8] == 0}
            if a[8] == 0:
                vl, vo = struct.unpack_from("<IH", a, 0x10)
                e["value"] = bytes(a[vo:vo + vl])
            else:
                e["runs"] = self.decode_runs(a, struct.unpack_from("<H", a, 0x20)[0])
                e["size"] = struct.unpack_from("<q", a, 0x30)[0]
                e["start"] = struct.unpack_from("<q", a, 0x10)[0]
            out.append(e)
            at += ln
        return out

    def value(self, attr):
        return attr["value"] if attr["resident"] else self.read_runs(attr["runs"], attr["size"])


def collate_key(name, upcase):
    return ([upcase[ord(c)] if ord(c) < len(upcase) else ord(c) for c in name], [ord(c) for c in name])


def check(path):
    v = Volume(path)
    faults = []
    recs = {n: v.record(n) for n in range(v.record_count)}
    upcase = list(struct.unpack("<65536H", v.value([a for a in v.attrs(recs[10]) if a["type"] == 0x80][0])))
    bitmap = v.value([a for a in v.attrs(recs[6]) if a["type"] == 0x80][0])
    mft_bits = v.value([a for a in v.attrs(recs[0]) if a["type"] == 0xB0][0])
    owner = {}
    for n, rec in recs.items():
        in_use = rec is not None and struct.unpack_from("<H", rec, 0x16)[0] & 1
        bit = mft_bits[n // 8] >> (n % 8) & 1 if n // 8 < len(mft_bits) else 0
        if bool(in_use) != bool(bit):
            faults.append("record %d: in use %d, bitmap bit %d" % (n, in_use, bit))
        if not in_use:
            continue
        for a in v.attrs(rec):
            if a["resident"] or (n == 8 and a["name"] == "$Bad"):
                continue
            for lcn, length in a["runs"]:
                if lcn is None:
                    continue
                for c in range(lcn, lcn + length):
                    if not bitmap[c // 8] >> (c % 8) & 1:
                        faults.append("record %d: cluster %d is free in $Bitmap" % (n, c))
                    if c in owner:
                        faults.append("cluster %d: records %d and %d" % (c, owner[c], n))
                    owner[c] = n
    mirr = v.read_runs([a for a in v.attrs(recs[1]) if a["type"] == 0x80][0]["runs"], 4 * v.record_size)
    for n in range(4):
        mine = v.read_runs(v.mft_runs, 4 * v.record_size)[n * v.record_size:(n + 1) * v.record_size]
        if mine != mirr[n * v.record_size:(n + 1) * v.record_size]:
            faults.append("record %d differs from $MFTMirr" % n)
    for n, rec in recs.items():
        if rec is None or not struct.unpack_from("<H", rec, 0x16)[0] & 2 or struct.unpack_from("<Q", rec, 0x20)[0]:
            continue
        faults += check_folder(v, n, rec, recs, upcase)
    return faults[:50]


def entries(node, header):
    first, length = struct.unpack_from("<II", node, header)
    at, end, out = header + first, header + length, []
    while at < end:
        ln, kl, fl = struct.unpack_from("<HHI", node, at + 8)
        if fl & 2:
            out.append({"last": True, "sub": struct.unpack_from("<q", node, at + ln - 8)[0] if fl & 1 else None})
            break
        key = node[at + 0x10:at + 0x10 + kl]
        out.append({"last": False, "ref": struct.unpack_from("<Q", node, at)[0], "key": bytes(key),
                    "name": key[0x42:0x42 + 2 * key[0x40]].decode("utf-16-le", "replace"),
                    "sub": struct.unpack_from("<q", node, at + ln - 8)[0] if fl & 1 else None})
        at += ln
    return out


def check_folder(v, n, rec, recs, upcase):
    faults = []
    attrs = v.attrs(rec)
    root = [a for a in attrs if a["type"] == 0x90 and a["name"] == "$I30"]
    if not root:
        return ["folder %d: no $INDEX_ROOT" % n]
    alloc = [a for a in attrs if a["type"] == 0xA0 and a["name"] == "$I30"]
    bits = [a for a in attrs if a["type"] == 0xB0 and a["name"] == "$I30"]
    alloc_data = v.value(alloc[0]) if alloc else b""
    bits_data = v.value(bits[0]) if bits else b""
    units = struct.unpack_from("<I", root[0]["value"], 0x0C)[0]
    seen = []
    leaf_depths = set()
    used_blocks = set()

    def walk(node_entries, interior, where, depth, low, high):
        # A B-tree node: sorted, every key between the keys of the entries around its subtree,
        # an interior node's entries all leading to subnodes, every leaf at one depth.
        if depth > 16:
            faults.append("folder %d: index too deep" % n)
            return
        keys = [collate_key(e["name"], upcase) for e in node_entries if not e["last"]]
        if keys != sorted(keys):
            faults.append("folder %d: %s out of order" % (n, where))
        if any((low is not None and k <= low) or (high is not None and k >= high) for k in keys):
            faults.append("folder %d: %s holds a key outside its parent's range" % (n, where))
        if any((e["sub"] is not None) != interior for e in node_entries):
            faults.append("folder %d: %s mixes entries with and without subnodes" % (n, where))
        if not interior:
            leaf_depths.add(depth)
        before = low
        for e in node_entries:
            after = high if e["last"] else collate_key(e["name"], upcase)
            if e["sub"] is not None:
                block = e["sub"] // units
                if block in used_blocks:
                    faults.append("folder %d: block %d is under two entries" % (n, block))
                    return
                used_blocks.add(block)
                if not (bits_data[block // 8] >> (block % 8) & 1 if block // 8 < len(bits_data) else 0):
                    faults.append("folder %d: block %d in use but its bit is clear" % (n, block))
                buf = v.fixup(bytearray(alloc_data[block * v.index_size:(block + 1) * v.index_size]), b"INDX")
                if buf is None:
                    faults.append("folder %d: block %d fails its update sequence" % (n, block))
                elif struct.unpack_from("<q", buf, 0x10)[0] != e["sub"]:
                    faults.append("folder %d: block %d names VCN %d" % (n, block, struct.unpack_from("<q", buf, 0x10)[0]))
                else:
                    walk(entries(buf, 0x18), bool(buf[0x18 + 0x0C] & 1), "block %d" % block, depth + 1, before,
                         after)
            if not e["last"]:
                seen.append(e)
            before = after

    root_value = root[0]["value"]
    walk(entries(root_value, 0x10), bool(root_value[0x10 + 0x0C] & 1), "root", 0, None, None)
    if len(leaf_depths) > 1:
        faults.append("folder %d: leaves at depths %s" % (n, sorted(leaf_depths)))
    for block in range(len(alloc_data) // v.index_size):
        if block not in used_blocks and block // 8 < len(bits_data) and bits_data[block // 8] >> (block % 8) & 1:
            faults.append("folder %d: block %d is marked in use but no entry leads to it" % (n, block))
    names = [collate_key(e["name"], upcase) for e in seen]
    if names != sorted(names):
        faults.append("folder %d: entries out of order across nodes" % n)
    for e in seen:
        rn, seq = e["ref"] & 0xFFFFFFFFFFFF, e["ref"] >> 48
        target = recs.get(rn)
        if target is None or not struct.unpack_from("<H", target, 0x16)[0] & 1:
            faults.append("folder %d: %s names free record %d" % (n, e["name"], rn))
            continue
        if struct.unpack_from("<H", target, 0x10)[0] != seq:
            faults.append("folder %d: %s has sequence %d, record %d %d" % (n, e["name"], seq, rn,
                                                                         struct.unpack_from("<H", target, 0x10)[0]))
        fns = [a["value"] for a in v.attrs(target) if a["type"] == 0x30]
        for r in range(v.record_count):
            other = recs.get(r)
            if other is not None and struct.unpack_from("<Q", other, 0x20)[0] & 0xFFFFFFFFFFFF == rn and r != rn:
                fns += [a["value"] for a in v.attrs(other) if a["type"] == 0x30]
        if not any(fn[0x40:0x42 + 2 * fn[0x40]] == e["key"][0x40:0x42 + 2 * e["key"][0x40]] and
                   struct.unpack_from("<Q", fn, 0)[0] & 0xFFFFFFFFFFFF == n for fn in fns):
            faults.append("folder %d: %s has no matching $FILE_NAME in record %d" % (n, e["name"], rn))
    return faults


if __name__ == "__main__":
    import sys
    problems = check(sys.argv[1])
    print("\n".join(problems) if problems else "sound")
    sys.exit(1 if problems else 0)
