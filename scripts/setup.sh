#!/usr/bin/env bash
# Installs what building and testing PNGZUX needs on Debian 12, and only what
# is missing: a machine that has everything is left alone (no apt-get at all).
#   setup.sh             the Linux and Windows toolchains, libraries, tools
#   setup.sh --bench     also what the benchmarks compare against
#   setup.sh --zig       only the macOS and Windows-on-ARM toolchain: Debian's
#                        llvm-14 and lld-14, and the pinned zig from npm into
#                        the cache; prints zig's folder (messages on stderr)
#   setup.sh --chromium  only Debian's chromium, for the help's rendering test
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
mode=${1:-}

packages=(
  cmake g++ make
  # libpng, zlib and ISA-L are built from Debian's sources
  # (scripts/build-deps.sh); ISA-L's x86-64 assembly needs nasm.
  dpkg-dev nasm
  googletest libgtest-dev
  pngcheck
  clang
  # The code format check (scripts/check-format.sh).
  clang-format-14
  # Debian 12's clang is clang-14; its libFuzzer runtime is only recommended.
  libclang-rt-14-dev
  # The 32-bit (i386) build.
  g++-multilib libgtest-dev:i386
  # Linux arm64 and ARM (armv7 hard float): clang with Debian's cross
  # libraries and binutils (the gcc cross compilers conflict with
  # g++-multilib), run under qemu-user.
  binutils-aarch64-linux-gnu libc6-dev-arm64-cross libstdc++-12-dev-arm64-cross
  binutils-arm-linux-gnueabihf libc6-dev-armhf-cross libstdc++-12-dev-armhf-cross
  qemu-user
  libgtest-dev:arm64 libgtest-dev:armhf
  # The stand-in host's pictures on every Linux target: libgd images and
  # cairo surfaces.
  libgd-dev libcairo2-dev libgd-dev:i386 libcairo2-dev:i386
  libgd-dev:arm64 libcairo2-dev:arm64 libgd-dev:armhf libcairo2-dev:armhf
  # Windows x86-64 and Windows (i686), run under wine.
  g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 wine32:i386
  # The package: zip, and the help pages from Markdown (GitHub tables);
  # python3 writes the help and reads libSystem's stub for the Mac checks.
  zip unzip cmark-gfm python3
)

# The benchmarks (scripts/bench.sh) also need Google Benchmark, the libraries
# they compare against, and callgrind for instruction counts.
if [ "$mode" = "--bench" ]; then
  packages+=(libbenchmark-dev libspng-dev libstb-dev pkg-config valgrind)
fi
# The zig targets (macOS, Windows on ARM) link with llvm-14's lld and join
# the two Mac libraries with its lipo; zig itself comes from npm.
if [ "$mode" = "--zig" ]; then
  packages=(llvm-14 lld-14)
  # Any npm will do (Node.js's own packages bring one that Debian's conflicts with).
  command -v npm >/dev/null 2>&1 || packages+=(npm)
  exec 3>&1 1>&2  # stdout is for zig's folder alone
fi
if [ "$mode" = "--chromium" ]; then
  packages=(chromium python3)
fi

if [ "$(id -u)" -eq 0 ]; then
  as_root=()
else
  as_root=(sudo)
fi

native=$(dpkg --print-architecture)
# A bare name means the native package (or an architecture-independent one):
# with i386 enabled, "libpng-dev" alone would also match the i386 package.
installed() {
  local name=$1
  case "$name" in
    *:*) ;;
    *) if dpkg-query -W "$name:$native" >/dev/null 2>&1; then name="$name:$native"; fi ;;
  esac
  [ "$(dpkg-query -W -f='${db:Status-Status}' "$name" 2>/dev/null)" = "installed" ]
}

full=
if [ -z "$mode" ] || [ "$mode" = --bench ]; then full=1; fi

if [ -n "$full" ]; then
  for arch in i386 arm64 armhf; do
    if ! dpkg --print-foreign-architectures | grep -qx "$arch"; then
      echo "setup: adding the $arch architecture"
      "${as_root[@]}" dpkg --add-architecture "$arch"
      need_update=1
    fi
  done

  # apt-get source needs a deb-src entry for the machine's release.
  if ! apt-cache showsrc libpng1.6 2>/dev/null | grep '^Package:' >/dev/null; then
    codename=$(. /etc/os-release && echo "$VERSION_CODENAME")
    echo "setup: adding Debian's source packages for $codename"
    "${as_root[@]}" tee /etc/apt/sources.list.d/pngzux-src.sources >/dev/null <<EOF_SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: $codename $codename-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: $codename-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF_SOURCES
    need_update=1
  fi
fi

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ] || [ -n "${need_update:-}" ]; then
  "${as_root[@]}" apt-get update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi

# zig from npm, unpacked into the cache once and checked: the tarball
# against the pinned integrity, the compiler against the pinned version.
if [ "$mode" = "--zig" ]; then
  # shellcheck source=../cmake/pins.env
  source "$here/cmake/pins.env"
  cache=${PNGZUX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pngzux}
  zig_dir="$cache/zig-$ZIG_VERSION"
  if [ ! -f "$zig_dir/.ready" ]; then
    mkdir -p "$cache"
    exec 9>"$cache/zig.lock"
    flock 9
    if [ ! -f "$zig_dir/.ready" ]; then
      echo "setup: installing $ZIG_NPM_PACKAGE $ZIG_VERSION from npm into $zig_dir"
      download=$(mktemp -d "$cache/zig-download.XXXXXX")
      (cd "$download" && npm pack --silent "$ZIG_NPM_PACKAGE@$ZIG_VERSION" >/dev/null)
      tarball=("$download"/*.tgz)
      want=$(base64 -d <<<"${ZIG_NPM_INTEGRITY#sha512-}" | od -An -v -tx1 | tr -d ' \n')
      got=$(sha512sum "${tarball[0]}" | cut -d' ' -f1)
      if [ "$got" != "$want" ]; then
        echo "setup: $ZIG_NPM_PACKAGE $ZIG_VERSION is not the pinned tarball (cmake/pins.env)" >&2
        rm -rf "$download"
        exit 1
      fi
      tar -xzf "${tarball[0]}" -C "$download"
      version=$("$download/package/zig" version)
      if [ "$version" != "$ZIG_VERSION" ]; then
        echo "setup: the zig from npm says $version, not the pinned $ZIG_VERSION" >&2
        rm -rf "$download"
        exit 1
      fi
      rm -rf "$zig_dir"
      mv "$download/package" "$zig_dir"
      rm -rf "$download"
      # The compilers CMake is given: zig's cc and c++, with zig's own
      # cache beside it rather than in the home folder.
      for tool in cc c++; do
        cat >"$zig_dir/zig-$tool" <<EOF_TOOL
#!/bin/sh
here=\$(dirname "\$0")
export ZIG_GLOBAL_CACHE_DIR="\${ZIG_GLOBAL_CACHE_DIR:-\$here/cache}"
export ZIG_LOCAL_CACHE_DIR="\${ZIG_LOCAL_CACHE_DIR:-\$here/cache}"
exec "\$here/zig" $tool "\$@"
EOF_TOOL
        chmod +x "$zig_dir/zig-$tool"
      done
      touch "$zig_dir/.ready"
    fi
    exec 9>&-
  fi
  echo "$zig_dir" >&3
  exit 0
fi
if [ "${#missing[@]}" -eq 0 ] && [ -z "${need_update:-}" ]; then
  echo "setup: everything is installed"
else
  echo "setup: done"
fi
