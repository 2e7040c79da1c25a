# What the NTFS benchmarks share (sourced, not run): the release build, the generated images
# (kept in WORK between runs; each is made again when its stamp, the recipe's version and
# size, differs), and the timing.
#
# The scripts set root, then call: bench_setup PROGRAM [GIVEN] (sets bin to GIVEN or to
# PROGRAM of a release build in build-bench/, and goes to work: $BENCH_WORK or build-bench/ntfs).

. "$root/bench/timing.sh"

bench_setup() {
  local program=$1 given=${2:-}
  if [ -n "$given" ]; then
    bin=$(realpath "$given")
  else
    cmake -S "$root" -B "$root/build-bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSALVAGE_TESTS=OFF >/dev/null
    cmake --build "$root/build-bench" --target "$program" -j 4 >/dev/null
    bin=$root/build-bench/$program
  fi
  work=${BENCH_WORK:-$root/build-bench/ntfs}
  runs=${BENCH_RUNS:-3}
  export LC_ALL=C.UTF-8
  mkdir -p "$work"
  cd "$work"
}

# IMAGE as the recipe STAMP (a version and the sizes that shape it) makes it: kept when its
# stamp says so, else made again by the function MAKE from a temporary name.
ensure_image() {
  local image=$1 stamp=$2 make=$3
  [ -f "$image" ] && [ "$(cat "$image.stamp" 2>/dev/null)" = "$stamp" ] && return 0
  echo "making $image ($stamp)..."
  "$make" "$image.tmp"
  mv "$image.tmp" "$image"
  echo "$stamp" >"$image.stamp"
}

# Mounts IMAGE with ntfs-3g on a folder beside it for the function FILL, which runs inside the
# mount; the mount goes however FILL ends.
with_mount() {
  local image=$1 fill=$2 mnt="$1.mnt" status=0
  command -v ntfs-3g >/dev/null || { echo "ntfs-3g is needed to make $image" >&2; return 1; }
  mkdir -p "$mnt"
  ntfs-3g -o noatime "$image" "$mnt" || { echo "cannot mount $image (is /dev/fuse there?)" >&2; return 1; }
  (cd "$mnt" && "$fill") || status=$?
  fusermount -u "$mnt" || umount "$mnt"
  rmdir "$mnt"
  return "$status"
}

# A fresh NTFS volume of MIB MiB in IMAGE, with extra mkntfs options.
make_volume() {
  local image=$1 mib=$2
  shift 2
  rm -f "$image"
  truncate -s "${mib}M" "$image"
  mkntfs -F -q -Q "$@" "$image" >/dev/null 2>&1
}

# COUNT empty files made here, named file-NNNNNN.txt from FIRST on, in batches for touch.
touch_files() {
  local first=$1 count=$2
  seq -f 'file-%06g.txt' "$first" $((first + count - 1)) | xargs touch
}
