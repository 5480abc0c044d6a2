#!/usr/bin/env bash
# Builds the benchmarks (the bench preset, an optimised build) and runs them.
# Google Benchmark prints each measurement as it goes; the ratio tables
# (every figure against a baseline measured in the same run) follow at the
# end. Arguments go to the benchmark program, for example
#   scripts/bench.sh --benchmark_filter='load/'      only the loads
#   scripts/bench.sh --no-peaks                      without the peak-heap table
# The generated files are written to a temporary directory under $TMPDIR
# (default /tmp) and removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset bench >/dev/null
cmake --build --preset bench
exec build/bench/bench/dadoz_bench "$@"
