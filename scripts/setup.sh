#!/usr/bin/env bash
# Installs what building and testing PNGZUX needs on Debian 12, and only what
# is missing: a machine that has everything is left alone (no apt-get at all).
set -euo pipefail

packages=(
  cmake g++ make
  # libpng, zlib and ISA-L are built from Debian's sources
  # (scripts/build-deps.sh); ISA-L's x86-64 assembly needs nasm.
  dpkg-dev nasm
  googletest libgtest-dev
  pngcheck
  clang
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
  # The package: zip, and the help page from Markdown (GitHub tables).
  zip unzip cmark-gfm
)

# The benchmarks (scripts/bench.sh) also need Google Benchmark, the libraries
# they compare against, and callgrind for instruction counts.
if [ "${1:-}" = "--bench" ]; then
  packages+=(libbenchmark-dev libspng-dev libstb-dev pkg-config valgrind)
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

missing=()
for p in "${packages[@]}"; do
  installed "$p" || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ] && [ -z "${need_update:-}" ]; then
  echo "setup: everything is installed"
  exit 0
fi

if [ "${#missing[@]}" -gt 0 ] || [ -n "${need_update:-}" ]; then
  "${as_root[@]}" apt-get update
fi
if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
echo "setup: done"
