#!/usr/bin/env python3
"""Checks raw mode 1 CD sectors (2352 bytes each) against ECMA-130, independently of the
program's own coding: the sync pattern, the header's address and mode, the user data against
an image of 2048-byte sectors, the EDC (bytes 2064-2067) and the P and Q parity of the
Reed-Solomon product code (every code word's two syndromes are zero).

    cd_raw_check.py RAW IMAGE FIRST    RAW: the sectors read from FIRST on; IMAGE: the ISO
    cd_raw_check.py --values           the EDC and parity of the zero sector at address 0

Prints one line per fault and exits 1 when there was one."""
import sys

RAW = 2352
USER = 2048

# EDC: P(x) = (x^16 + x^15 + x^2 + 1)(x^16 + x^2 + x + 1), computed least significant bit first
# over bytes 0-2063, the register starting at 0; the lowest-order parity byte is stored first.
EDC_POLY = (1 << 32) | (1 << 31) | (1 << 16) | (1 << 15) | (1 << 4) | (1 << 3) | (1 << 1) | 1


def edc(data):
    # Long division of the bit stream (each byte's bit 0 first) times x^32 by P(x), one bit at
    # a time as the standard states it; the remainder's coefficient of x^31 is the first bit out.
    reg = 0
    for byte in data:
        for bit in range(8):
            reg = (reg << 1) | ((byte >> bit) & 1)
            if reg >> 32:
                reg ^= EDC_POLY
    for _ in range(32):
        reg <<= 1
        if reg >> 32:
            reg ^= EDC_POLY
    # reg's x^31 coefficient is the first EDC bit: bit 0 of byte 2064.
    value = 0
    for i in range(32):
        if (reg >> (31 - i)) & 1:
            value |= 1 << i
    return value


# GF(2^8) of the primitive polynomial x^8 + x^4 + x^3 + x^2 + 1; alpha is x.
def gf_mul(a, b):
    product = 0
    while b:
        if b & 1:
            product ^= a
        a <<= 1
        if a & 0x100:
            a ^= 0x11D
        b >>= 1
    return product


def syndromes(word):
    # H = [1 1 ... 1; alpha^(n-1) ... alpha 1]: both sums are 0 for a code word. The weighted
    # sum by Horner's rule: each step multiplies what came before by alpha.
    s0 = s1 = 0
    for v in word:
        s0 ^= v
        s1 = gf_mul(s1, 2) ^ v
    return s0, s1


def p_words(sector):
    # 1032 + 86 words from byte 12 as two byte planes; P code word of column N (0..42) of plane
    # b: words 43 x M + N for M = 0..25 (M 24 and 25 the parity).
    for b in range(2):
        for n in range(43):
            yield "P", b, n, [sector[12 + 2 * (43 * m + n) + b] for m in range(26)]


def q_words(sector):
    # Q code word N (0..25): words (44 x M + 43 x N) mod 1118 for M = 0..42, then 1118 + N and
    # 1144 + N.
    for b in range(2):
        for n in range(26):
            idx = [(44 * m + 43 * n) % 1118 for m in range(43)] + [1118 + n, 1144 + n]
            yield "Q", b, n, [sector[12 + 2 * i + b] for i in idx]


def bcd(v):
    return (v // 10) << 4 | v % 10


def check_sector(sector, lba, user):
    faults = []
    if sector[0:12] != bytes([0] + [0xFF] * 10 + [0]):
        faults.append("sync")
    f = lba + 150
    if list(sector[12:16]) != [bcd(f // 4500), bcd(f // 75 % 60), bcd(f % 75), 1]:
        faults.append("header %s" % sector[12:16].hex())
    if user is not None and sector[16:16 + USER] != user:
        faults.append("user data")
    want = edc(sector[0:2064])
    got = int.from_bytes(sector[2064:2068], "little")
    if want != got:
        faults.append("EDC %08x, want %08x" % (got, want))
    if any(sector[2068:2076]):
        faults.append("intermediate bytes not zero")
    for kind, b, n, word in list(p_words(sector)) + list(q_words(sector)):
        if syndromes(word) != (0, 0):
            faults.append("%s word %d plane %d" % (kind, n, b))
            break
    return faults


def zero_sector():
    s = bytearray(RAW)
    s[1:11] = b"\xff" * 10
    s[12:16] = bytes([0, 2, 0, 1])
    return s


def main():
    if sys.argv[1:] == ["--values"]:
        # The parity worked out here, by solving each code word's two equations, for a sector
        # whose user data is zero; printed for the program's unit test.
        s = zero_sector()
        e = edc(s[0:2064])
        s[2064:2068] = e.to_bytes(4, "little")
        inv = next(b for b in range(1, 256) if gf_mul(3, b) == 1)  # 1 / (alpha + 1)

        def solve(word):
            s0, s1 = syndromes(word[:-2] + [0, 0])
            pa = gf_mul(s0 ^ s1, inv)
            return pa, s0 ^ pa

        for b in range(2):
            for n in range(43):
                pa, pb = solve([s[12 + 2 * (43 * m + n) + b] for m in range(26)])
                s[12 + 2 * (43 * 24 + n) + b], s[12 + 2 * (43 * 25 + n) + b] = pa, pb
        for b in range(2):
            for n in range(26):
                idx = [(44 * m + 43 * n) % 1118 for m in range(43)]
                pa, pb = solve([s[12 + 2 * i + b] for i in idx] + [0, 0])
                s[12 + 2 * (1118 + n) + b], s[12 + 2 * (1144 + n) + b] = pa, pb
        assert not check_sector(s, 0, bytes(USER))
        print("EDC %s" % s[2064:2068].hex())
        print("P %s" % s[2076:2248].hex())
        print("Q %s" % s[2248:2352].hex())
        return 0
    raw_path, image_path, first = sys.argv[1], sys.argv[2], int(sys.argv[3])
    raw = open(raw_path, "rb").read()
    image = open(image_path, "rb").read()
    if len(raw) == 0 or len(raw) % RAW:
        print("%d bytes are no whole raw sectors" % len(raw))
        return 1
    bad = 0
    for i in range(len(raw) // RAW):
        lba = first + i
        faults = check_sector(raw[i * RAW:(i + 1) * RAW], lba, image[lba * USER:(lba + 1) * USER])
        for fault in faults:
            print("sector %d: %s" % (lba, fault))
        bad += bool(faults)
    return 1 if bad else 0


if __name__ == "__main__":
    sys.exit(main())
