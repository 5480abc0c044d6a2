#!/usr/bin/env bash
# Runs a Windows program of a cross build under Wine, in the prefix named by
# WINEPREFIX (the test presets set one under the build directory). A 32-bit
# prefix is made with WINEARCH=win32.
set -euo pipefail
export WINEDEBUG=${WINEDEBUG:--all}
: "${WINEPREFIX:?set WINEPREFIX to the Wine prefix of this build}"
export WINEPREFIX
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  wineboot --init >/dev/null 2>&1 || true
  wineserver --wait || true
fi
exec wine "$@"
