#!/usr/bin/env bash
# Builds the release preset and runs lumora_perf: every drawing mode beside memcpy, SDL2 and
# pixman, then the table of medians. Extra arguments go to the program (Google Benchmark flags,
# e.g. --benchmark_filter=fx/12 or --benchmark_repetitions=15).
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default -G Ninja > /dev/null
cmake --build --preset default --target lumora_perf
exec build/default/perf/lumora_perf "$@"
