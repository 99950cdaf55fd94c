#!/usr/bin/env bash
# Builds the demo (release preset) and starts it in build/run/, a working directory holding the
# two pictures it loads; the copy benchmark writes report.txt there.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default -G Ninja >/dev/null
cmake --build --preset default --target lumora_demo
mkdir -p build/run
cp assets/back.bmp assets/ship04.bmp build/run/
cd build/run
exec ../default/demo/lumora_demo
