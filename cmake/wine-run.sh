#!/usr/bin/env bash
# Runs a Windows program of a cross build under Wine:
#   wine-run.sh [--prefix DIR] [--arch win32|win64] PROGRAM ARGS...
# The prefix is WINEPREFIX when that is set (the test presets set one under
# the build directory), else DIR (the toolchain file passes the build's own);
# a new prefix is made for the architecture WINEARCH, else --arch. Made
# prefixes are kept for the next run.
# DADOZ_WINE_VERSION (for example win95) makes a new prefix report that
# Windows version to the version call.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
prefix=
arch=
while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) prefix=$2; shift 2 ;;
    --arch) arch=$2; shift 2 ;;
    *) break ;;
  esac
done
export WINEPREFIX=${WINEPREFIX:-$prefix}
: "${WINEPREFIX:?set WINEPREFIX to the Wine prefix of this build}"
if [ -z "${WINEARCH:-}" ] && [ -n "$arch" ]; then export WINEARCH=$arch; fi
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9  # one program at a time makes the prefix
if [ ! -f "$WINEPREFIX/.dadoz-ready" ]; then
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
  if [ -n "${DADOZ_WINE_VERSION:-}" ]; then
    wine reg add 'HKCU\Software\Wine' /v Version /d "$DADOZ_WINE_VERSION" /f >/dev/null 2>&1
  fi
  wineserver --wait || true
  touch "$WINEPREFIX/.dadoz-ready"
fi
flock -u 9
exec 9>&-
exec wine "$@"
