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
cmake --build "$build" -j 4 --target salvage_platform salvage_host >/dev/null
"${CXX:-c++}" -std=c++20 -O2 -I. bench/dos_folder.cpp \
  "$build/platform/libsalvage_platform.a" "$build/host/libsalvage_host.a" -o "$build/dos_folder_bench"

work=$(mktemp -d "$parent/salvage-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/dos_folder_bench" "$count" "$work"
