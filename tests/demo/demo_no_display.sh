#!/usr/bin/env bash
# The real executable where no display can be opened: it says so on stderr (with how to run it
# under a virtual display), counts its options dialog as cancelled and ends with exit code 0,
# having created nothing (no "report.txt"). Run as on a machine without a desktop: no DISPLAY, no
# Wayland session and no driver forced, so SDL falls back on what it has (on Debian 12 its
# "offscreen" driver, which starts but shows nothing); and with a driver that does not exist.
#   demo_no_display.sh <lumora_demo> <assets folder>
set -euo pipefail
demo="$1"
assets="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$assets"/back.bmp "$assets"/ship04.bmp "$scratch"/
cd "$scratch"
fail() { echo "demo_no_display: $*" >&2; cat stderr.txt >&2; exit 1; }
for driver in "" no-such-driver; do
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ${driver:+SDL_VIDEODRIVER=$driver} \
    timeout 30 "$demo" 2>stderr.txt || status=$?
  what="${driver:-no driver forced}"
  [ "$status" -eq 0 ] || fail "$what: exit code $status, expected 0"
  grep -q "lumora: no display found" stderr.txt || fail "$what: no message on stderr"
  grep -q "xvfb-run" stderr.txt || fail "$what: the message does not say how to run it"
  [ ! -e report.txt ] || fail "$what: report.txt was written"
done
echo "demo_no_display: ok"
