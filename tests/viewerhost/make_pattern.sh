#!/usr/bin/env bash
# Writes the 64-sector pattern image to $1: sector s holds s in bytes 0-3 (little-endian) and
# i mod 256 at every byte i after them.
set -eu
python3 - "$1" <<'PY'
import sys
data = bytearray()
for s in range(64):
    sector = bytearray(i % 256 for i in range(512))
    sector[0:4] = s.to_bytes(4, "little")
    data += sector
open(sys.argv[1], "wb").write(data)
PY
