#!/usr/bin/env bash
# Installs the Debian packages the project builds and tests with, where any is missing.
set -euo pipefail
source "$(dirname "$0")/lib/packages.sh"
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libsdl2-dev libimgui-dev libgl-dev libgl1-mesa-dri libstb-dev libpixman-1-dev fonts-dejavu-core
  clang libclang-rt-14-dev
  xvfb xauth xdotool x11-utils imagemagick
  emscripten nodejs googletest chromium chromium-driver python3-selenium
)
install_missing "${packages[@]}"
