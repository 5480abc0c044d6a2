#!/usr/bin/env bash
# Configures, builds and tests one preset (default: release), ending with
# ctest's summary.
set -euo pipefail
preset=${1:-release}
cd "$(dirname "$0")/.."
cmake --preset "$preset" >/dev/null
cmake --build --preset "$preset"
ctest --preset "$preset"
