#!/usr/bin/env bash
# Runs a fuzz target for a while:
#
#     fuzz/run.sh TARGET SECONDS [LIBFUZZER OPTIONS...]      e.g. fuzz/run.sh ntfs_record 60
#     fuzz/run.sh --prepare                                  builds every target and the images
#
# Builds the target with clang, libFuzzer, ASan and UBSan in build-fuzz/ (SALVAGE_FUZZ_BUILD to
# change it), seeds it from the fixture images (built in build-fuzz/fixtures when missing, or
# taken from SALVAGE_FUZZ_FIXTURES), and fuzzes for SECONDS. New inputs go to
# build-fuzz/corpus/TARGET, crashes to build-fuzz/artifacts/TARGET/; a crash, once mended, is
# kept in fuzz/regressions/TARGET/, which the ordinary builds replay as a test. After
# --prepare, several targets may run at once.
# Exits 77 when clang is not installed, non-zero when the fuzzer found a crash.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -lt 2 ] && [ "${1:-}" != --prepare ]; then
  sed -n '2,12p' "$0" >&2
  exit 2
fi
build=${SALVAGE_FUZZ_BUILD:-$root/build-fuzz}
jobs=${SALVAGE_FUZZ_JOBS:-4}
if ! command -v clang++ >/dev/null; then
  echo "fuzz/run.sh: clang++ is not installed" >&2
  exit 77
fi

fixtures=${SALVAGE_FUZZ_FIXTURES:-$build/fixtures}
images() { [ -f "$fixtures/fat-volumes.list" ] || bash "$root/tests/fixtures/build.sh" "$fixtures" >/dev/null; }
configure() {
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DSALVAGE_FUZZ=ON -DSALVAGE_TESTS=OFF >/dev/null
}
if [ "$1" = --prepare ]; then
  configure
  cmake --build "$build" -j "$jobs"
  images
  rm -rf "$build/seeds"  # made again by the next runs
  exit 0
fi

target=$1 seconds=$2
shift 2
if [ ! -x "$build/${target}_fuzz" ] || [ -z "${SALVAGE_FUZZ_PREPARED:-}" ]; then
  configure
  cmake --build "$build" -j "$jobs" --target "${target}_fuzz"
fi
images
seeds=$build/seeds/$target
if [ ! -d "$seeds" ]; then
  status=0
  bash "$root/fuzz/seeds.sh" "$target" "$fixtures" "$seeds.new" >/dev/null || status=$?
  # Without the tools that make the seeds, the target starts from its regressions alone.
  [ "$status" -eq 0 ] || [ "$status" -eq 77 ] || exit "$status"
  mkdir -p "$seeds.new"
  mv "$seeds.new" "$seeds"
fi
# Whole volumes are large; the other targets' inputs stay within what their seeds show.
limits=()
case $target in *_volume) limits=(-max_len=1500000) ;; esac
corpus=$build/corpus/$target artifacts=$build/artifacts/$target
mkdir -p "$corpus" "$artifacts" "$root/fuzz/regressions/$target"
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1} \
  "$build/${target}_fuzz" -max_total_time="$seconds" "${limits[@]}" -timeout=30 -rss_limit_mb=2560 \
  -print_final_stats=1 -artifact_prefix="$artifacts/" "$@" "$corpus" "$seeds" "$root/fuzz/regressions/$target"
