#!/usr/bin/env bash
# Runs a Windows program (32- or 64-bit) under wine for the tests:
#   wine-run.sh PROGRAM ARGS...
#   wine-run.sh --start | --stop    the wine server for a test run
# The wine prefix lives in the cache and is made once (under a lock). ctest
# starts the server before the first test and stops it after the last
# (a test fixture), since many programs starting one at once can fail to
# start at all.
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
case "${1:-}" in
  --start)
    wineserver -p 600 >/dev/null 2>&1 || true  # already up: fine
    # A first program brings up wine's own services before the tests race.
    wine cmd /c exit >/dev/null 2>&1 || true
    exit 0 ;;
  --stop)
    wineserver -k >/dev/null 2>&1 || true
    exit 0 ;;
esac
exec wine "$@"
