#!/usr/bin/env bash
# Builds the plugin for every target (scripts/targets.sh) and writes
# dist/PNGZUX.xojo_plugin: a zip holding one folder PNGZUX/ with
#   Build Resources/<package folder>/<library>   for each target
#   IDE Resources/Help/index.html                the API reference, examples linked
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
mkdir -p "$root/Build Resources" "$root/IDE Resources/Help/examples"

for entry in "${PNGZUX_TARGETS[@]}"; do
  read -r name dir toolchain _ <<<"$entry"
  if [ ! -f "$dir/CMakeCache.txt" ]; then
    args=(-DCMAKE_BUILD_TYPE=Release -DPNGZUX_TESTS=OFF)
    [ "$toolchain" = - ] || args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain")
    cmake -S . -B "$dir" "${args[@]}" >/dev/null
  fi
  echo "=== package: $name ($dir)"
  cmake --build "$dir" -j"$jobs" --target PNGZUX >/dev/null
  { read -r folder; read -r library; read -r strip; } <"$dir/package-info.txt"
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

# The help: docs/API.md, and the examples as pages of their own.
page() {  # title, body HTML on stdin
  printf '<!DOCTYPE html>\n<html lang="en">\n<head>\n<meta charset="utf-8">\n<title>%s</title>\n</head>\n<body>\n' "$1"
  cat
  printf '</body>\n</html>\n'
}
links_to_html() { sed -E 's/\]\(([A-Za-z0-9_-]+)\.md\)/](\1.html)/g'; }
for example in docs/examples/*.md; do
  base=$(basename "$example" .md)
  [ "$base" = README ] && continue
  links_to_html <"$example" | cmark-gfm -e table --unsafe | page "PNGZUX: $base" >"$root/IDE Resources/Help/examples/$base.html"
done
{
  cmark-gfm -e table --unsafe docs/API.md
  echo '<h2 id="examples">Examples</h2>'
  sed -E '1{/^# /d}' docs/examples/README.md | sed -E 's/\]\(([A-Za-z0-9_-]+)\.md\)/](examples\/\1.html)/g' | cmark-gfm -e table --unsafe
} | page "PNGZUX" >"$root/IDE Resources/Help/index.html"

mkdir -p dist
rm -f dist/PNGZUX.xojo_plugin
(cd "$stage" && zip -q -r -X "$OLDPWD/dist/PNGZUX.xojo_plugin" PNGZUX)
bash scripts/check-package.sh dist/PNGZUX.xojo_plugin
echo "=== package: dist/PNGZUX.xojo_plugin"
