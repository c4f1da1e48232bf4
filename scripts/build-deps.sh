#!/usr/bin/env bash
# Builds the pinned libpng, zlib and ISA-L (cmake/pins.env) from Debian's
# source packages, Debian's patches applied (and those pins.env adds), for
# one target, and prints the prefix that holds include/ and lib/. Builds are
# cached outside the source tree (PNGZUX_CACHE, default ~/.cache/pngzux),
# keyed by target, versions and the build recipe, so a second build costs
# nothing.
#   scripts/build-deps.sh TARGET [TOOLCHAIN_FILE]
# Progress goes to stderr; stdout is the prefix alone.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: build-deps.sh TARGET [TOOLCHAIN_FILE]}
toolchain=${2:-}

# shellcheck source=../cmake/pins.env
source "$here/cmake/pins.env"
cache=${PNGZUX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pngzux}
recipe=$({ cat "$here"/cmake/deps/* ${toolchain:+"$toolchain"}; echo "$LIBPNG_EXTRA_PATCHES"; } |
  sha256sum | cut -c1-12)
key="libpng-${LIBPNG_VERSION}_zlib-${ZLIB_VERSION}_isal-${ISAL_VERSION}_${recipe}"
key=${key//[:+~]/_}
prefix="$cache/deps/$target/$key"

if [ -f "$prefix/done" ]; then
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache/src"
exec 9>"$cache/lock"
flock 9  # one build at a time: parallel configures share the cache
if [ -f "$prefix/done" ]; then
  echo "$prefix"
  exit 0
fi

# Unpacks SOURCE=VERSION once; prints its directory.
unpack() {
  local source=$1 version=$2
  local dir="$cache/src/${source}_${version//:/_}"
  if [ ! -f "$dir/.unpacked" ]; then
    local download="$dir.download"
    rm -rf "$dir" "$download"
    mkdir -p "$download"
    if ! (cd "$download" && apt-get source --download-only "$source=$version" >&2); then
      cat >&2 <<EOF
build-deps: the pinned source package $source $version cannot be fetched.
  Debian may have replaced it. See which versions the archive has:
    apt-cache showsrc $source | grep -E '^(Package|Version)'
  and move the pin in cmake/pins.env. apt-get source needs a deb-src entry
  (scripts/setup.sh adds one) and dpkg-dev.
EOF
      rm -rf "$download"
      exit 1
    fi
    # dpkg-source checks the files against the .dsc that apt verified and
    # applies Debian's patches.
    (cd "$download" && dpkg-source -x ./*.dsc unpacked >&2)
    mv "$download/unpacked" "$dir"
    rm -rf "$download"
    touch "$dir/.unpacked"
  fi
  echo "$dir"
}

# A copy of the unpacked DIR with the named patches of its debian/patches
# applied on top, made once; prints its directory (DIR itself for none). The
# unpacked source stays as Debian has it.
with_patches() {
  local dir=$1
  shift
  [ $# -gt 0 ] || { echo "$dir"; return; }
  local copy
  copy="$dir+$(echo "$*" | sha256sum | cut -c1-12)"
  if [ ! -f "$copy/.patched" ]; then
    rm -rf "$copy" "$copy.tmp"
    cp -a "$dir" "$copy.tmp"
    local name
    for name in "$@"; do
      echo "build-deps: applying $name" >&2
      patch -d "$copy.tmp" -p1 --batch --forward --fuzz=0 --silent <"$dir/debian/patches/$name" >&2
    done
    mv "$copy.tmp" "$copy"
    touch "$copy/.patched"
  fi
  echo "$copy"
}

png_dir=$(unpack "$LIBPNG_SOURCE" "$LIBPNG_VERSION")
# shellcheck disable=SC2086 # a list of names
png_dir=$(with_patches "$png_dir" $LIBPNG_EXTRA_PATCHES)
zlib_dir=$(unpack "$ZLIB_SOURCE" "$ZLIB_VERSION")
isal_dir=$(unpack "$ISAL_SOURCE" "$ISAL_VERSION")

echo "build-deps: building libpng $LIBPNG_VERSION, zlib $ZLIB_VERSION and ISA-L $ISAL_VERSION for $target" >&2
build="$prefix.build"
rm -rf "$build" "$prefix"
cmake -S "$here/cmake/deps" -B "$build" -DCMAKE_BUILD_TYPE=Release \
  ${toolchain:+-DCMAKE_TOOLCHAIN_FILE="$toolchain"} \
  -DPNG_DIR="$png_dir" -DZLIB_DIR="$zlib_dir" -DISAL_DIR="$isal_dir" -DCMAKE_INSTALL_PREFIX="$prefix" >&2
cmake --build "$build" -j"${PNGZUX_JOBS:-4}" >&2
cmake --install "$build" >&2
rm -rf "$build"
printf 'libpng %s\nzlib %s\nisal %s\n' "$LIBPNG_VERSION" "$ZLIB_VERSION" "$ISAL_VERSION" >"$prefix/done"
echo "$prefix"
