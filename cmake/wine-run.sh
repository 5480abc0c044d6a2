#!/usr/bin/env bash
# Runs a Windows program of a cross build under Wine, in the prefix named by
# WINEPREFIX (the test presets set one under the build directory). A 32-bit
# prefix is made with WINEARCH=win32.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
: "${WINEPREFIX:?set WINEPREFIX to the Wine prefix of this build}"
export WINEPREFIX
# DADOZ_WINE_VERSION (for example win95) makes the prefix report that
# Windows version to the version call.
mkdir -p "$(dirname "$WINEPREFIX")"
exec 9>"$WINEPREFIX.lock"
flock 9  # one program at a time makes the prefix
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
  if [ -n "${DADOZ_WINE_VERSION:-}" ]; then
    wine reg add 'HKCU\Software\Wine' /v Version /d "$DADOZ_WINE_VERSION" /f >/dev/null 2>&1
  fi
  wineserver --wait || true
fi
flock -u 9
exec 9>&-
exec wine "$@"
