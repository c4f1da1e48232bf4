#!/usr/bin/env bash
# Opens a .xojo_plugin and checks it: one folder PNGZUX/ at the root; under
# "Build Resources" exactly the ten folders this project builds, spelled as
# the host spells them, each with one library built for that folder's
# machine and width, importing only the C library and exporting only
# REALPluginMain (scripts/check-library.sh); version.txt; the help: index.html
# with the version, no sub folder (the IDE sees none), the examples and every
# page it links to, and notices.html with an entry for every component the
# libraries link in (COMPONENTS: "identifier version" lines, as the builds
# list them in components.txt; a version "-" is the toolchain's).
#   check-package.sh PACKAGE [COMPONENTS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
package=${1:?usage: check-package.sh PACKAGE [COMPONENTS]}
components=${2:-$(dirname "$package")/components.txt}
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
  grep -vx -e 'PNGZUX/' -e 'PNGZUX/Build Resources/' -e 'PNGZUX/IDE Resources/' -e 'PNGZUX/version.txt' || true)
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
nested=$(sed -n 's|^PNGZUX/IDE Resources/Help/\([^/]*/\).*|\1|p' <<<"$entries" | sort -u)
[ -z "$nested" ] || fail "Help holds sub folders the IDE does not see: $(echo $nested)"
version=$(cat "$work/PNGZUX/version.txt" 2>/dev/null) || fail "no version.txt"
[[ "$version" =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "version.txt holds '$version', not a version"
grep -q "<h1>PNGZUX $version</h1>" "$help/index.html" || fail "the help's first page does not name version $version"
grep -q '<h3 id="examples">' "$help/index.html" || fail "the help has no examples"
for link in $(grep -ho 'href="[^"#]*' "$help"/*.html | sed 's/href="//' | sort -u); do
  [ -f "$help/$link" ] || fail "the help links to $link, which is missing"
done
grep -q 'href="notices.html"' "$help/index.html" || fail "the help's first page does not link the notices"
# Every linked component has its entry, a pinned one with its version.
[ -f "$components" ] || fail "no list of the linked components ($components)"
while read -r component pinned; do
  [ -n "$component" ] || continue
  line=$(grep -F "Identifier: " "$help/notices.html" | grep -F "<code>$component</code>" || true)
  [ -n "$line" ] || fail "notices.html has no entry for $component (THIRD-PARTY-NOTICES.md)"
  if [ "$pinned" != - ]; then
    grep -qF "version <code>$pinned</code>" <<<"$line" ||
      fail "the notice of $component is not for version $pinned (THIRD-PARTY-NOTICES.md)"
  fi
done <"$components"
echo "check-package: $package: the tree, the ${#expected[@]} folders and their libraries are right"
