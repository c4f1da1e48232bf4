#!/usr/bin/env bash
# Opens a .xojo_plugin and checks it: one folder PNGZUX/ at the root; under
# "Build Resources" exactly the ten folders this project builds, spelled as
# the host spells them, each with one library built for that folder's
# machine and width, importing only the C library and exporting only
# REALPluginMain (scripts/check-library.sh); the help page with its examples.
#   check-package.sh PACKAGE
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
package=${1:?usage: check-package.sh PACKAGE}
expected=("Linux ARM" "Linux X86" "Linux arm64" "Linux x86-64" "Mac Universal" "Mac arm64" "Mac x86-64"
  "Windows" "Windows arm64" "Windows x86-64")

fail() {
  echo "check-package: $package: $*" >&2
  exit 1
}

entries=$(unzip -Z1 "$package") || fail "not a zip file"
roots=$(cut -d/ -f1 <<<"$entries" | sort -u)
[ "$roots" = PNGZUX ] || fail "the root holds $(echo $roots), not the one folder PNGZUX"

folders=$(sed -n 's|^PNGZUX/Build Resources/\([^/]*\)/.*|\1|p' <<<"$entries" | sort -u)
want=$(printf '%s\n' "${expected[@]}" | sort)
[ "$folders" = "$want" ] || fail "Build Resources holds [$(echo $folders)], not [$(echo $want)]"
grep -qx "PNGZUX/IDE Resources/Help/index.html" <<<"$entries" || fail "no IDE Resources/Help/index.html"
others=$(grep -v -e '^PNGZUX/Build Resources/' -e '^PNGZUX/IDE Resources/Help/' <<<"$entries" |
  grep -vx -e 'PNGZUX/' -e 'PNGZUX/Build Resources/' -e 'PNGZUX/IDE Resources/' || true)
[ -z "$others" ] || fail "unexpected entries: $others"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
unzip -q "$package" -d "$work"
for folder in "${expected[@]}"; do
  libraries=("$work/PNGZUX/Build Resources/$folder"/*)
  [ "${#libraries[@]}" -eq 1 ] && [ -f "${libraries[0]}" ] || fail "$folder holds ${#libraries[@]} entries, not one library"
  bash "$here/check-library.sh" "${libraries[0]}" "$folder"
done

help="$work/PNGZUX/IDE Resources/Help"
grep -q '<h2 id="examples">' "$help/index.html" || fail "the help has no examples"
for link in $(grep -o 'href="examples/[^"]*"' "$help/index.html" | sed 's/href="//; s/"$//'); do
  [ -f "$help/$link" ] || fail "the help links to $link, which is missing"
done
echo "check-package: $package: the tree, the ${#expected[@]} folders and their libraries are right"
