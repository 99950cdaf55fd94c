#!/usr/bin/env bash
# Builds the release preset (or the one named) and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
cmake --preset "$preset" -G Ninja
cmake --build --preset "$preset"
ctest --preset "$preset"
