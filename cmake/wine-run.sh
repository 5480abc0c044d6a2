#!/usr/bin/env bash
# Runs a Windows program of a cross build under Wine:
#   wine-run.sh [--prefix DIR] [--arch win32|win64] PROGRAM ARGS...
#   wine-run.sh [--prefix DIR] [--arch win32|win64] --import KEY FILE.reg...
# The prefix is WINEPREFIX when that is set (the test presets set one under
# the build directory), else DIR (the toolchain file passes the build's own);
# a new prefix is made for the architecture WINEARCH, else --arch. Made
# prefixes are kept for the next run.
# DADOZ_WINE_VERSION (for example win95) makes a new prefix report that
# Windows version to the version call.
# --import deletes the registry key KEY (with everything under it) from the
# prefix and imports the registry files with the system's "reg import", so a
# test reads them through the registry calls.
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
if [ "${1:-}" = --import ]; then
  key=$2
  shift 2
  # "wine reg" is the 32-bit program. A 64-bit prefix needs the 64-bit one,
  # whose view the 64-bit test programs read ("/reg:64" reaches that view
  # too, but Wine's import then misses the "[-key]" deletions).
  reg=(wine reg)
  view=()
  if [ -d "$WINEPREFIX/drive_c/windows/syswow64" ]; then
    if [ -x /usr/lib/wine/wine64 ]; then
      reg=(/usr/lib/wine/wine64 reg)
    elif command -v wine64 >/dev/null; then
      reg=(wine64 reg)
    else
      view=(/reg:64)
    fi
  fi
  "${reg[@]}" delete "$key" /f "${view[@]}" >/dev/null 2>&1 || true
  # Wine now and then fails to start a program at all ("ShellExecuteEx
  # failed"); an import is tried again then (importing a file twice gives
  # the same keys).
  for file in "$@"; do
    for attempt in 1 2 3; do
      if "${reg[@]}" import "$(winepath -w "$file")" "${view[@]}"; then break; fi
      [ "$attempt" -lt 3 ] || exit 1
      wineserver --wait || true
      sleep 1
    done
  done
  wineserver --wait || true
  exit 0
fi
flock -u 9
exec 9>&-
# The Wine server and the system processes it starts (services, devices)
# outlive the program for a few seconds. Started by the program they would
# hold the program's output pipes open that long, and a caller that reads
# them (CTest, execute_process) would wait for them; so when none is running
# they are started here, detached from those pipes.
start_server() {
  if wineserver -p10 </dev/null >/dev/null 2>&1; then
    wine cmd /c exit </dev/null >/dev/null 2>&1 || true
  fi
}
start_server
# Wine now and then fails to start a program at all: it says "ShellExecuteEx
# failed" and the program never ran. Only then is it started again; the
# program's own output and exit code pass through as they are (its error
# output once it has ended).
errors=$(mktemp "${TMPDIR:-/tmp}/wine-run.XXXXXX")
trap 'rm -f "$errors"' EXIT
for attempt in 1 2 3; do
  set +e
  wine "$@" 2>"$errors"
  rc=$?
  set -e
  cat "$errors" >&2
  if [ "$rc" -eq 0 ] || [ "$attempt" -eq 3 ] || ! grep -q "ShellExecuteEx failed" "$errors"; then
    exit "$rc"
  fi
  sleep 1
  start_server
done
