#!/usr/bin/env bash
# Links the plugin library of a zig target (cmake/zig.cmake), in place of
# the link CMake would run:
#   zig-link.sh ZIG_DIR ZIG_TARGET OUTPUT INPUTS...
# INPUTS are CMake's objects and libraries (response files read); only objects and static
# libraries are taken (the flags CMake adds for the platform are for other
# linkers), then the target's C++ runtime (scripts/zig-runtime.sh).
# - macOS: Debian's ld64.lld-14 (zig's own Mach-O linker cannot limit the
#   exports): a dylib exporting _REALPluginMain alone, for the lowest macOS
#   of the target, against zig's libSystem stub of that version, signed ad
#   hoc, debug information left out (signing comes last,
#   so the library cannot be stripped afterwards).
# - Windows: zig's lld-link, which honours the runtime's own directives.
set -euo pipefail
zig_dir=${1:?usage: zig-link.sh ZIG_DIR ZIG_TARGET OUTPUT INPUTS...}
target=${2:?}
output=${3:?}
shift 3
inputs=()
take() {
  case "$1" in *.o | *.obj | *.a | *.lib) inputs+=("$1") ;; esac
}
for word in "$@"; do
  if [ "${word:0:1}" = @ ]; then
    # A response file: its words, quoted as a shell would.
    while IFS= read -r inner; do take "$inner"; done < <(xargs -n1 printf '%s\n' <"${word:1}")
  else
    take "$word"
  fi
done
runtime=$(bash "$(dirname "$0")/zig-runtime.sh" "$zig_dir" "$target")
mapfile -t runtime_args <"$runtime/link.args"

case "$target" in
  *-macos.*)
    arch=${target%%-*}
    [ "$arch" = aarch64 ] && arch=arm64
    minimum=${target#*-macos.}
    exec ld64.lld-14 -dylib -arch "$arch" -platform_version macos "$minimum" "$minimum" \
      -install_name "@rpath/$(basename "$output")" -exported_symbol _REALPluginMain \
      -S -adhoc_codesign -o "$output" "${inputs[@]}" "${runtime_args[@]}" \
      "$zig_dir/lib/libc/darwin/libSystem.${minimum%%.*}.tbd"
    ;;
  *-windows-*)
    exec "$zig_dir/zig" lld-link "-OUT:$output" "-IMPLIB:${output%.*}.lib" "${inputs[@]}" \
      "${runtime_args[@]}"
    ;;
  *)
    echo "zig-link: no link for $target" >&2
    exit 1
    ;;
esac
