#!/usr/bin/env bash
# Creating, then opening, COUNT long-named files in one folder through the program's DOS layer,
# beside the same work done by a plain loop on a host folder: both times and their ratio, then
# single calls in the full folder.
#
# Usage: bench/dos_folder.sh [COUNT] [PARENT]   (100000 files in a fresh folder below /tmp)
set -euo pipefail
cd "$(dirname "$0")/.."
count=${1:-100000}
parent=${2:-${TMPDIR:-/tmp}}
build=build-bench

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSALVAGE_TESTS=OFF >/dev/null
cmake --build "$build" -j 4 --target dos-folder-bench >/dev/null

work=$(mktemp -d "$parent/salvage-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/dos-folder-bench" "$count" "$work"
