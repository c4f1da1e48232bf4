#!/usr/bin/env bash
# Runs a Windows program (32- or 64-bit) under wine for the tests:
#   wine-run.sh PROGRAM ARGS...
# The wine prefix lives in the cache and is made once (under a lock: ctest
# starts many programs at once); a wineserver stays up between programs so
# that each start is cheap.
set -euo pipefail
cache=${PNGZUX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pngzux}
export WINEPREFIX="$cache/wine"
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
if [ ! -f "$WINEPREFIX/.ready" ]; then
  mkdir -p "$cache"
  exec 9>"$cache/wine.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/.ready" ]; then
    wine wineboot --init >/dev/null 2>&1
    wineserver -w
    touch "$WINEPREFIX/.ready"
  fi
  exec 9>&-
fi
wineserver -p 60 >/dev/null 2>&1 || true
exec wine "$@"
