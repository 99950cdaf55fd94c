#!/usr/bin/env bash
# Builds the release preset (or the one named) and runs every test. The tests of a pixel-loop path
# this processor lacks skip; they are summed up in one line per path (scripts/lib/ctest_quiet.awk),
# and ctest's own summary lines stay as they are.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
cmake --preset "$preset" -G Ninja
cmake --build --preset "$preset"
ctest --preset "$preset" | awk -f scripts/lib/ctest_quiet.awk
