#!/usr/bin/env bash
# The C++ runtime that zig links into a library for one target, kept in
# zig's folder once found: zig builds LLVM's libc++, libc++abi and
# compiler-rt (and on Windows libunwind and mingw-w64's C runtime) for the
# target the first time it links C++ for it. A small probe library is
# linked with ZIG_VERBOSE_LINK, and the runtime part of zig's link line is
# kept, its files copied beside it:
#   zig-runtime.sh ZIG_DIR ZIG_TARGET
# prints the folder, which holds link.args (one argument a line).
set -euo pipefail
zig_dir=${1:?usage: zig-runtime.sh ZIG_DIR ZIG_TARGET}
target=${2:?usage: zig-runtime.sh ZIG_DIR ZIG_TARGET}
dir="$zig_dir/runtime/$target"
if [ -f "$dir/link.args" ]; then
  echo "$dir"
  exit 0
fi
exec 9>"$zig_dir/runtime.lock"
flock 9
if [ -f "$dir/link.args" ]; then
  echo "$dir"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Threads, exceptions, strings and the allocator: every part of the runtime
# the plugin uses.
cat >"$work/probe.cpp" <<'EOF_PROBE'
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
extern "C" int probe(const char* text) {
  try {
    std::thread t([] {});
    t.join();
    return std::stoi(std::string(text));
  } catch (const std::exception&) {
    return -1;
  }
}
EOF_PROBE
case "$target" in
  *-windows-*) output="$work/probe.dll" ;;
  *) output="$work/probe.dylib" ;;
esac
ZIG_VERBOSE_LINK=1 "$zig_dir/zig-c++" --target="$target" -O2 -shared "$work/probe.cpp" \
  -o "$output" 2>"$work/log" || { cat "$work/log" >&2; exit 1; }
line=$(grep -E '^(zig ld|lld-link) ' "$work/log" | tail -n 1)
[ -n "$line" ] || { echo "zig-runtime: no link line for $target" >&2; exit 1; }

rm -rf "$dir.new"
mkdir -p "$dir.new"
: >"$dir.new/link.args"
read -r -a words <<<"$line"
for word in "${words[@]:1}"; do
  case "$word" in
    # The probe's own parts.
    ld|-dynamic|-dylib|-o|*/probe.o|*/probe.obj|"$output"|-OUT:*|-IMPLIB:*|-DEBUG|-PDB:*|-PDBALTPATH:*) continue ;;
    # libSystem comes from the stub the link names itself.
    -lSystem|-lc) continue ;;
  esac
  if [ -f "$word" ]; then
    copy="$dir.new/$(basename "$word")"
    cp "$word" "$copy"
    # libunwind marks its functions dllexport: without this, every library
    # linking it would export them too.
    case "$word" in */unwind.lib) llvm-objcopy-14 --remove-section=.drectve "$copy" ;; esac
    word="$dir/$(basename "$word")"
  fi
  echo "$word" >>"$dir.new/link.args"
done
rm -rf "$dir"
mv "$dir.new" "$dir"
echo "$dir"
