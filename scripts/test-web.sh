#!/usr/bin/env bash
# The web build's tests:
#  1. the effect library's suite compiled to WebAssembly twice, run by CTest under node
#     (CMAKE_CROSSCOMPILING_EMULATOR; threads from a pool of web workers): the scalar build (preset
#     web-fx, no SIMD instruction at all) and the SIMD build (web-fx-simd, -msimd128: the wasm128
#     path, its default, beside the scalar path);
#  2. the pages (scripts/web.sh's builds, presets web and web-simd) in headless Chromium through Selenium
#     (tests/web/test_web.py), against the playground's calls made natively by
#     lumora_playground_reference (built in the native preset LUMORA_WEB_NATIVE_PRESET, default ci).
#
# Usage: scripts/test-web.sh     (JOBS=N: build and test with N jobs, default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
install_missing cmake ninja-build googletest emscripten binaryen nodejs chromium chromium-driver python3-selenium
export NODE_PATH=/usr/share/nodejs
native="${LUMORA_WEB_NATIVE_PRESET:-ci}"

# The SIMD instructions in a WebAssembly module (SINGLE_FILE scripts carry it as base64): 0 is
# what the scalar builds must have, since one such instruction keeps the whole module from loading
# where the engine lacks SIMD.
simd_ops() {
  local js="$1" wasm text
  wasm=$(mktemp)
  text=$(mktemp)
  grep -o 'base64,AGFzbQ[A-Za-z0-9+/=]*' "$js" | head -n1 | cut -c8- | base64 -d >"$wasm"
  wasm-dis --all-features "$wasm" -o "$text" # fails on anything but a whole module
  grep -c -E '\b(v128|i8x16|i16x8|i32x4|i64x2|f32x4|f64x2)\.' "$text" || true
  rm -f "$wasm" "$text"
}
expect_simd() { # expect_simd <script> none|some
  local n
  n=$(simd_ops "$1")
  echo "$1: $n SIMD instructions"
  if [ "$2" = none ] && [ "$n" != 0 ]; then echo "the scalar build holds SIMD instructions" >&2; exit 1; fi
  if [ "$2" = some ] && [ "$n" = 0 ]; then echo "the SIMD build holds no SIMD instruction" >&2; exit 1; fi
}

echo "== the library's suite under node: the scalar build, then the SIMD build (wasm128 path)"
for preset in web-fx web-fx-simd; do
  cmake --preset "$preset" -G Ninja >/dev/null
  cmake --build --preset "$preset" -j "${JOBS:-4}"
  ctest --preset "$preset" -j "${JOBS:-4}"
done
expect_simd build/web-fx/tests/fx/fx_tests.js none
expect_simd build/web-fx-simd/tests/fx/fx_tests.js some

echo "== the pages in headless Chromium"
LUMORA_WEB_SERVE=0 scripts/web.sh
for program in lumora_demo playground; do
  expect_simd "build/web/web/site/$program.js" none
  expect_simd "build/web/web/site/$program.simd.js" some
done
cmake --preset "$native" -G Ninja >/dev/null
cmake --build --preset "$native" --target lumora_playground_reference
cmake --build --preset "$native" --target lumora_fx
# Debian's python3: the one with the selenium module. The playground's copied calls are compiled
# with the system's cc / c++ against the native static library.
/usr/bin/python3 tests/web/test_web.py --site build/web/web/site \
  --reference "build/$native/tests/web/lumora_playground_reference" --assets assets \
  --library "build/$native/fx/liblumorafx.a" --include fx/include --harness tests/web
