#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says, with
# Debian's clang-format-14; prints what it would change and exits 1 when
# anything is off. `clang-format-14 -i FILE` lays a file out.
#   check-format.sh [FILE...]      (default: every tracked .cpp and .h)
set -euo pipefail
cd "$(dirname "$0")/.."
format=${CLANG_FORMAT:-clang-format-14}
command -v "$format" >/dev/null || { echo "check-format: $format is not installed" >&2; exit 1; }
if [ "$#" -eq 0 ]; then
  mapfile -t files < <(git ls-files '*.cpp' '*.h')
else
  files=("$@")
fi
"$format" --dry-run --Werror "${files[@]}"
echo "check-format: ${#files[@]} files laid out as .clang-format says"
