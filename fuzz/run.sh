#!/usr/bin/env bash
# Runs a fuzz target for a while:
#
#     fuzz/run.sh TARGET SECONDS [LIBFUZZER OPTIONS...]      e.g. fuzz/run.sh fat_volume 60
#
# Builds the target with clang, libFuzzer, ASan and UBSan in build-fuzz/ (SALVAGE_FUZZ_BUILD to
# change it), seeds it from the fixture images, and fuzzes for SECONDS. New inputs go to
# build-fuzz/corpus/TARGET, crashes to build-fuzz/artifacts/TARGET/; a crash, once mended, is
# kept in fuzz/regressions/TARGET/, which the ordinary builds replay as a test.
# Exits 77 when clang is not installed, non-zero when the fuzzer found a crash.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ]; then
  sed -n '2,10p' "$0" >&2
  exit 2
fi
target=$1 seconds=$2
shift 2
build=${SALVAGE_FUZZ_BUILD:-$root/build-fuzz}
jobs=${SALVAGE_FUZZ_JOBS:-4}
if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is not installed" >&2
  exit 77
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
  -DSALVAGE_FUZZ=ON -DSALVAGE_TESTS=OFF >/dev/null
cmake --build "$build" -j "$jobs" --target "${target}_fuzz"

seeds=$build/seeds/$target
if [ ! -d "$seeds" ]; then
  bash "$root/tests/fixtures/build.sh" "$build/fixtures" >/dev/null
  bash "$root/fuzz/seeds.sh" "$build/fixtures" "$seeds"
fi
corpus=$build/corpus/$target artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts" "$root/fuzz/regressions/$target"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  "$build/${target}_fuzz" -max_total_time="$seconds" -max_len=1500000 -timeout=30 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "$corpus" "$seeds" "$root/fuzz/regressions/$target"
