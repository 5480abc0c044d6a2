#!/usr/bin/env bash
# A short tour of the dadoz tool over the sample files in data/samples/.
# It works on copies in a temporary directory and never changes the samples.
#
#   bash scripts/setup.sh && cmake --preset release && cmake --build --preset release
#   bash scripts/demo.sh
#
# DADOZ names the tool to use (default: the release build's).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
dadoz=${DADOZ:-$root/build/release/tools/dadoz}
if [ ! -x "$dadoz" ]; then
  echo "demo: $dadoz not found; build first: cmake --preset release && cmake --build --preset release" >&2
  exit 1
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/dadoz-demo.XXXXXX")
trap 'rm -rf "$work"' EXIT
cp -R "$root/data/samples/." "$work/"
cd "$work"

step() { printf '\n\033[1m== %s\033[0m\n$ %s\n' "$1" "${*:2}"; }
run() { step "$@"; "${@:2}"; }
# Runs a command that is meant to fail, and shows its exit code.
run_failing() {
  step "$@"
  set +e
  "${@:2}"
  local rc=$?
  set -e
  echo "(exit code $rc)"
}

run "A product file: the products and their tree" \
  "$dadoz" show suite.prd
run "One field of one product" \
  "$dadoz" get suite.prd editor version
run "A change, saved at once" \
  "$dadoz" set suite.prd editor version 2.2
run "The file as the library wrote it" \
  cat suite.prd
run "A new product under the editor" \
  "$dadoz" insert suite.prd spell --number 7 --size 40 --filename SPELL.DLL \
  --version 1.0 --label Speller --location '%HOME%\SUITE\EDIT' --parent editor
run "The tree now" \
  "$dadoz" show suite.prd
run "An installation map: groups, subgroups and components" \
  "$dadoz" show suite.map
run "The registry of installed products, with references" \
  "$dadoz" show VEZIDIZ/HOME.RGS
run "A release list: releases share packages" \
  "$dadoz" show releases.ini
run "An overlay file" \
  "$dadoz" show overlays.ini

sed '4s/ true / maybe /' suite.prd >broken.prd
run "A broken copy of the product file (line 4 has 'maybe' for a flag)" \
  sed -n 4p broken.prd
run_failing "check finds where reading stops" \
  "$dadoz" check broken.prd
run_failing "and the library will not save the part it read over the whole" \
  "$dadoz" set broken.prd suite version 3.0
run "check of the good file" \
  "$dadoz" check suite.prd

run "The map in its JSON form" \
  "$dadoz" export suite.map --json -o suite.map.json
run "(its first lines)" \
  head -n 20 suite.map.json
run "JSON back to a map file: the same bytes" \
  "$dadoz" import suite.map.json again.map
run "compared with the sample map" \
  cmp again.map "$root/data/samples/suite.map"
echo "again.map is byte for byte the sample map."
printf '\nThe tour worked on copies in %s (now removed); data/samples/ is unchanged.\n' "$work"
