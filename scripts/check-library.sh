#!/usr/bin/env bash
# Checks one built plugin library against the package folder it belongs in:
#   check-library.sh LIBRARY "FOLDER" [DEPENDENCY_LIB_DIR]
# - its machine and width are the folder's (ELF, PE or Mach-O header);
# - it imports nothing but the C library (Linux: libc, libm, libdl,
#   libpthread and the dynamic loader; Windows: KERNEL32 and msvcrt; macOS:
#   libSystem);
# - it exports REALPluginMain and nothing else (_REALPluginMain on macOS);
# - with the folder of the static libraries built in (libpng, zlib, ISA-L),
#   on ELF targets every symbol they define is hidden.
# macOS libraries (built here, run only on a Mac) are checked further: a
# dylib for macOS (LC_BUILD_VERSION) from the lowest version the build
# targets (cmake/zig.cmake), signed (LC_CODE_SIGNATURE) on arm64, and every
# symbol it leaves undefined exported by libSystem for its architecture (zig's
# stub of that version); "Mac Universal" holds exactly the arm64 and x86-64
# slices, each of which passes these checks.
# Prints one line per library; exits 1 on the first thing that is wrong.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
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
  "Windows arm64")  format=pe-llvm class="PE32+" machine="IMAGE_FILE_MACHINE_ARM64 (0xAA64)" ;;
  "Mac arm64")      format=macho class=MH_MAGIC_64 machine=arm64 ;;
  "Mac x86-64")     format=macho class=MH_MAGIC_64 machine=x86_64 ;;
  "Mac Universal")  format=universal class=FAT machine="arm64 x86_64" ;;
  *) fail "not a package folder this build makes" ;;
esac

# One Mach-O library of one architecture (arm64 or x86_64): sets imports and
# exports for the common checks below.
check_macho() {
  local file=$1 arch=$2
  local cputype=${arch^^} header commands minimum stub
  header=$(llvm-objdump-14 --macho --private-header "$file" 2>/dev/null) || fail "not a Mach-O file"
  grep -Eq "^ *MH_MAGIC_64 +$cputype +[A-Z0-9_]+ +0x[0-9a-f]+ +DYLIB " <<<"$header" ||
    fail "not a 64-bit $arch dylib: $(tail -n 1 <<<"$header")"
  commands=$(llvm-objdump-14 --macho --private-headers "$file")
  minimum=$(sed -n 's/^set(PNGZUX_MACOS_MINIMUM \([0-9.]*\))$/\1/p' "$here/../cmake/zig.cmake")
  awk '/cmd LC_BUILD_VERSION/ { on = 1 } on && /platform/ { print $2; exit }' <<<"$commands" |
    grep -qx macos || fail "$arch: no LC_BUILD_VERSION for macOS"
  awk '/cmd LC_BUILD_VERSION/ { on = 1 } on && /minos/ { print $2; exit }' <<<"$commands" |
    grep -qx "$minimum" || fail "$arch: not built for macOS $minimum"
  if [ "$arch" = arm64 ]; then
    grep -q "cmd LC_CODE_SIGNATURE" <<<"$commands" || fail "arm64: not signed (macOS loads no unsigned arm64 code)"
  fi
  imports=$(awk '/cmd LC_(LOAD|LOAD_WEAK|REEXPORT|LAZY_LOAD|LOAD_UPWARD)_DYLIB$/ { on = 1; next }
                 on && $1 == "name" { print $2; on = 0 }' <<<"$commands")
  exports=$(llvm-objdump-14 --macho --exports-trie "$file" | awk '$1 ~ /^0x/ { print $NF }' | sort -u)
  # Every undefined symbol is libSystem's, in the stub of the lowest macOS.
  stub="${PNGZUX_ZIG_DIR:-$(bash "$here/setup.sh" --zig)}/lib/libc/darwin/libSystem.${minimum%%.*}.tbd"
  local missing
  missing=$(comm -23 <(llvm-nm-14 -u -j "$file" | sort -u) \
    <(python3 "$here/tbd-symbols.py" "$stub" "$arch-macos" | sort -u))
  [ -z "$missing" ] || fail "$arch: undefined symbols libSystem does not export: $(echo $missing)"
}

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
elif [ "$format" = macho ]; then
  check_macho "$library" "$machine"
  allowed='^/usr/lib/libSystem\.B\.dylib$'
  [ "$exports" = "_REALPluginMain" ] && exports=REALPluginMain
elif [ "$format" = universal ]; then
  archs=$(llvm-lipo-14 -archs "$library" 2>/dev/null) || fail "not a universal Mach-O file"
  [ "$(tr ' ' '\n' <<<"$archs" | sort | xargs)" = "$machine" ] || fail "holds [$archs], not [$machine]"
  slice=$(mktemp)
  trap 'rm -f "$slice"' EXIT
  all_imports=
  for arch in $archs; do
    llvm-lipo-14 -thin "$arch" "$library" -output "$slice"
    check_macho "$slice" "$arch"
    [ "$exports" = "_REALPluginMain" ] || fail "$arch: exports $(echo $exports) (only _REALPluginMain may be)"
    all_imports+=" $imports"
  done
  imports=$(tr ' ' '\n' <<<"$all_imports" | sed '/^$/d' | sort -u)
  allowed='^/usr/lib/libSystem\.B\.dylib$'
  exports=REALPluginMain
elif [ "$format" = pe-llvm ]; then
  # Windows on ARM: LLVM's tools read arm64 PE files, mingw's do not.
  header=$(llvm-readobj-14 --file-headers "$library" 2>/dev/null) || fail "not a PE file"
  grep -qF "Machine: $machine" <<<"$header" || fail "not $machine: $(grep 'Machine:' <<<"$header")"
  grep -q "Magic: 0x20B" <<<"$header" || fail "not $class"
  grep -q "IMAGE_FILE_DLL" <<<"$header" || fail "not a DLL"
  imports=$(llvm-readobj-14 --coff-imports "$library" | awk '/^Import \{/ { on = 1; next } on && $1 == "Name:" { print $2; on = 0 }')
  allowed='^(KERNEL32\.dll|msvcrt\.dll)$'
  exports=$(llvm-readobj-14 --coff-exports "$library" | awk '$1 == "Name:" { print $2 }' | sort -u)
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
