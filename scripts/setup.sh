#!/usr/bin/env bash
# Installs what building and testing PNGZUX needs on Debian 12, and only what
# is missing: a machine that has everything is left alone (no apt-get at all).
set -euo pipefail

packages=(
  cmake g++ make
  libpng-dev zlib1g-dev
  googletest
  pngcheck
  # The stand-in host's pictures: libgd images and cairo surfaces.
  libgd-dev libcairo2-dev
  clang
  # Debian 12's clang is clang-14; its libFuzzer runtime is only recommended.
  libclang-rt-14-dev
  # The 32-bit (i386) build.
  g++-multilib libpng-dev:i386 zlib1g-dev:i386 libgd-dev:i386 libcairo2-dev:i386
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

if ! dpkg --print-foreign-architectures | grep -qx i386; then
  echo "setup: adding the i386 architecture"
  "${as_root[@]}" dpkg --add-architecture i386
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

if [ "${#missing[@]}" -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  "${as_root[@]}" apt-get update
  DEBIAN_FRONTEND=noninteractive "${as_root[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
fi
echo "setup: done"
