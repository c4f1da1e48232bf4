#!/usr/bin/env bash
# Checks one built plugin library against the package folder it belongs in:
#   check-library.sh LIBRARY "FOLDER" [DEPENDENCY_LIB_DIR]
# - its machine and width are the folder's (ELF or PE header);
# - it imports nothing but the C library (Linux: libc, libm, libdl,
#   libpthread and the dynamic loader; Windows: KERNEL32 and msvcrt);
# - it exports REALPluginMain and nothing else;
# - with the folder of the static libraries built in (libpng, zlib, ISA-L),
#   on ELF targets every symbol they define is hidden.
# Prints one line per library; exits 1 on the first thing that is wrong.
set -euo pipefail
library=${1:?usage: check-library.sh LIBRARY FOLDER}
folder=${2:?usage: check-library.sh LIBRARY FOLDER [DEPENDENCY_LIB_DIR]}
dependencies=${3:-}

fail() {
  echo "check-library: $library ($folder): $*" >&2
  exit 1
}

[ -f "$library" ] || fail "no such file"

case "$folder" in
  "Linux x86-64")   format=elf class=ELF64 machine="Advanced Micro Devices X86-64" ;;
  "Linux X86")      format=elf class=ELF32 machine="Intel 80386" ;;
  "Linux arm64")    format=elf class=ELF64 machine="AArch64" ;;
  "Linux ARM")      format=elf class=ELF32 machine="ARM" ;;
  "Windows x86-64") format=pe  class="PE32+" machine="i386:x86-64" ;;
  "Windows")        format=pe  class="PE32" machine="i386" ;;
  *) fail "not a package folder this build makes" ;;
esac

if [ "$format" = elf ]; then
  header=$(readelf -h "$library" 2>/dev/null) || fail "not an ELF file"
  grep -Eq "^ +Class: +$class\$" <<<"$header" || fail "not $class: $(grep Class: <<<"$header")"
  grep -Eq "^ +Machine: +$machine\$" <<<"$header" || fail "not $machine: $(grep Machine: <<<"$header")"
  grep -Eq "^ +Type: +DYN" <<<"$header" || fail "not a shared library"
  imports=$(readelf -dW "$library" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p')
  allowed='^(libc\.so\.6|libm\.so\.6|libdl\.so\.2|libpthread\.so\.0|ld-linux[-a-z0-9_.]*\.so\.[0-9]+)$'
  # Defined, non-local dynamic symbols.
  exports=$(readelf --dyn-syms -W "$library" |
    awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") { print $8 }' |
    sed 's/@.*//' | sort -u)
else
  dump=$(x86_64-w64-mingw32-objdump -p "$library" 2>/dev/null) || fail "not a PE file"
  grep -E "^Magic" <<<"$dump" | grep -qF "($class)" || fail "not $class"
  x86_64-w64-mingw32-objdump -f "$library" | grep -Eq "^architecture: $machine," || fail "not $machine"
  grep -Eq "^[[:space:]]+DLL\$" <<<"$dump" || fail "not a DLL"
  imports=$(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$dump")
  allowed='^(KERNEL32\.dll|msvcrt\.dll)$'
  # The names in the export table, between its header and the next section.
  exports=$(awk '/^\[Ordinal\/Name Pointer\] Table/ { on = 1; next }
                 on && /^[[:space:]]*\[ *[0-9]+\]/ { print $NF; next }
                 on { on = 0 }' <<<"$dump" | sort -u)
fi

for name in $imports; do
  if ! grep -Eiq "$allowed" <<<"$name"; then fail "imports $name (only the C library may be imported)"; fi
done
[ "$exports" = "REALPluginMain" ] || fail "exports $(echo $exports) (only REALPluginMain may be)"
if [ -n "$dependencies" ] && [ "$format" = elf ]; then
  for archive in "$dependencies"/*.a; do
    visible=$(readelf -sW "$archive" 2>/dev/null |
      awk '$1 ~ /^[0-9]+:$/ && $7 != "UND" && ($5 == "GLOBAL" || $5 == "WEAK") && $6 != "HIDDEN" { print $8 }' |
      sort -u | head -n 5)
    [ -z "$visible" ] || fail "$(basename "$archive") defines symbols that are not hidden: $(echo $visible)"
  done
fi
echo "check-library: $folder: $class $machine, imports $(echo $imports), exports REALPluginMain"
