#!/usr/bin/env bash
# The web build's tests:
#  1. the effect library's suite compiled to WebAssembly (preset web-fx), run by CTest under node
#     (CMAKE_CROSSCOMPILING_EMULATOR), scalar path, threads from a pool of web workers;
#  2. the pages (scripts/web.sh's build, preset web) in headless Chromium through Selenium
#     (tests/web/test_web.py), against the playground's calls made natively by
#     lumora_playground_reference (built in the native preset LUMORA_WEB_NATIVE_PRESET, default ci).
#
# Usage: scripts/test-web.sh
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
install_missing cmake ninja-build googletest emscripten nodejs chromium chromium-driver python3-selenium
export NODE_PATH=/usr/share/nodejs
native="${LUMORA_WEB_NATIVE_PRESET:-ci}"

echo "== the library's suite under node"
cmake --preset web-fx -G Ninja >/dev/null
cmake --build --preset web-fx
ctest --preset web-fx

echo "== the pages in headless Chromium"
LUMORA_WEB_SERVE=0 scripts/web.sh
cmake --preset "$native" -G Ninja >/dev/null
cmake --build --preset "$native" --target lumora_playground_reference
# Debian's python3: the one with the selenium module.
/usr/bin/python3 tests/web/test_web.py --site build/web/web/site \
  --reference "build/$native/tests/web/lumora_playground_reference" --assets assets
