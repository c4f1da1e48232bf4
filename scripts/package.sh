#!/usr/bin/env bash
# Builds the plugin for every target (scripts/targets.sh) and writes
# dist/PNGZUX.xojo_plugin: a zip holding one folder PNGZUX/ with
#   Build Resources/<package folder>/<library>   for each target
#   IDE Resources/Help/index.html ...            the reference, its examples, the notices
#   version.txt                                  the plugin's version
# then checks the package (scripts/check-package.sh). A build folder that
# already exists (scripts/test.sh makes them) is reused as it is configured.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/targets.sh
jobs=${PNGZUX_JOBS:-$(nproc)}

bash scripts/setup.sh
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root="$stage/PNGZUX"
mkdir -p "$root/Build Resources" "$root/IDE Resources/Help"
PNGZUX_TARGET_DIRS=()

for entry in "${PNGZUX_TARGETS[@]}"; do
  read -r name dir toolchain _ <<<"$entry"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    args=(-DCMAKE_BUILD_TYPE=Release -DPNGZUX_TESTS=OFF)
    [ "$toolchain" = - ] || args+=(-DCMAKE_TOOLCHAIN_FILE="$PWD/$toolchain")
    cmake -S . -B "$dir" "${args[@]}" >/dev/null
  fi
  echo "=== package: $name ($dir)"
  cmake --build "$dir" -j"$jobs" --target PNGZUX >/dev/null
  { read -r folder; read -r library; read -r strip; read -r version; } <"$dir/package-info.txt"
  echo "$version" >"$dir/version.txt"
  PNGZUX_TARGET_DIRS+=("$dir")
  mkdir -p "$root/Build Resources/$folder"
  cp "$library" "$root/Build Resources/$folder/"
  # Symbols only the debugger wants; the exported entry point stays ("-":
  # the link left them out, as a signed library cannot be stripped).
  if [ "$strip" != - ]; then
    "${strip:-strip}" --strip-unneeded "$root/Build Resources/$folder/$(basename "$library")"
  fi
done

# Both Mac architectures in one library.
mac="$root/Build Resources"
mkdir -p "$mac/Mac Universal"
llvm-lipo-14 -create "$mac/Mac arm64/PNGZUX.dylib" "$mac/Mac x86-64/PNGZUX.dylib" \
  -output "$mac/Mac Universal/PNGZUX.dylib"

# The help (scripts/make-help.py): flat pages, as the IDE sees no sub folder
# in Help; the version and the notices from this build.
versions=$(cat "${PNGZUX_TARGET_DIRS[@]/%//version.txt}" | sort -u)
[ "$(wc -l <<<"$versions")" -eq 1 ] || { echo "package: the builds are of different versions: $versions" >&2; exit 1; }
python3 scripts/make-help.py "$root/IDE Resources/Help" "$versions"
echo "$versions" >"$root/version.txt"

mkdir -p dist
rm -f dist/PNGZUX.xojo_plugin
(cd "$stage" && zip -q -r -X "$OLDPWD/dist/PNGZUX.xojo_plugin" PNGZUX)
# What the libraries link in, for the check of the notices.
cat "${PNGZUX_TARGET_DIRS[@]/%//components.txt}" | sort -u >dist/components.txt
bash scripts/check-package.sh dist/PNGZUX.xojo_plugin dist/components.txt
echo "=== package: dist/PNGZUX.xojo_plugin"
