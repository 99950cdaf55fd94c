#!/usr/bin/env bash
# Builds the web pages (the demo and the playground, preset "web": WebAssembly through Debian's
# emscripten) into build/web/web/site and serves that folder on http://127.0.0.1:<port>/ until
# interrupted. The programs are self-contained scripts, so the pages also open straight from the
# folder (file://.../index.html) without the server.
#
# Usage: scripts/web.sh [port]     (default 8000; LUMORA_WEB_SERVE=0 builds without serving; JOBS=N
# builds with N jobs, default 4)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
install_missing cmake ninja-build emscripten nodejs
# emcc runs on node; Debian's node does not look in /usr/share/nodejs by itself.
export NODE_PATH=/usr/share/nodejs
# Two builds of each program: plain (no SIMD instruction, for every browser) and with WebAssembly
# SIMD (-msimd128, written into the same site as <name>.simd.js); the pages choose one.
cmake --preset web -G Ninja >/dev/null
cmake --build --preset web -j "${JOBS:-4}"
cmake --preset web-simd -G Ninja >/dev/null
cmake --build --preset web-simd -j "${JOBS:-4}"
site="$PWD/build/web/web/site"
[ "${LUMORA_WEB_SERVE:-1}" = 1 ] || exit 0
port="${1:-8000}"
echo "Demo:       http://127.0.0.1:$port/index.html"
echo "Playground: http://127.0.0.1:$port/playground.html"
echo "(or without a server: file://$site/index.html)"
exec python3 -m http.server --bind 127.0.0.1 --directory "$site" "$port"
