#!/usr/bin/env bash
# Runs a Windows program (32- or 64-bit) under wine for the tests:
#   wine-run.sh [--prefix DIR] PROGRAM ARGS...
#   wine-run.sh [--prefix DIR] --start | --stop    the wine server for a test run
# The wine prefix is made once in the cache (under a lock). A build folder's
# tests give --prefix a folder of their own, made from the cached prefix by
# hard links: its server is theirs, so a test run in another build folder
# that stops its server cannot end these tests' programs. ctest starts the
# server before the first test and stops it after the last (a test
# fixture), since many programs starting one at once can fail to start.
# Programs run without address-space randomisation: with it, a program that
# wine starts sometimes finds the address of its shared user data taken and
# dies while starting ("failed to map the shared user data: c0000018", which
# CreateProcess reports as error 1359).
set -euo pipefail
cache=${PNGZUX_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/pngzux}
template="$cache/wine"
prefix=$template
if [ "${1:-}" = --prefix ]; then
  prefix=$2
  shift 2
fi
export WINEDEBUG=${WINEDEBUG:--all} WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=
if [ ! -f "$template/.ready" ]; then
  mkdir -p "$cache"
  exec 9>"$cache/wine.lock"
  flock 9
  if [ ! -f "$template/.ready" ]; then
    WINEPREFIX=$template wine wineboot --init >/dev/null 2>&1
    WINEPREFIX=$template wineserver -w
    touch "$template/.ready"
  fi
  exec 9>&-
fi
if [ ! -f "$prefix/.ready" ]; then
  mkdir -p "$(dirname "$prefix")"
  exec 9>"$prefix.lock"
  flock 9
  if [ ! -f "$prefix/.ready" ]; then
    rm -rf "$prefix" "$prefix.new"
    # Across file systems hard links cannot be made: a copy then.
    cp -al "$template" "$prefix.new" 2>/dev/null || { rm -rf "$prefix.new"; cp -a "$template" "$prefix.new"; }
    mv "$prefix.new" "$prefix"
  fi
  exec 9>&-
fi
export WINEPREFIX=$prefix
case "${1:-}" in
  --start)
    wineserver -p 600 >/dev/null 2>&1 || true  # already up: fine
    # A first program brings up wine's own services before the tests race.
    setarch -R wine cmd /c exit >/dev/null 2>&1 || true
    exit 0 ;;
  --stop)
    wineserver -k >/dev/null 2>&1 || true
    exit 0 ;;
esac
exec setarch -R wine "$@"
