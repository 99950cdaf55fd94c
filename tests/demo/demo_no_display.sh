#!/usr/bin/env bash
# The real executable where no display can be opened: it says so on stderr (with how to run it
# under a virtual display), counts its options dialog as cancelled and ends with exit code 0,
# having created nothing (no "report.txt").
#   demo_no_display.sh <lumora_demo> <assets folder>
set -euo pipefail
demo="$1"
assets="$2"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
cp "$assets"/back.bmp "$assets"/ship04.bmp "$scratch"/
cd "$scratch"
status=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=no-such-driver timeout 60 "$demo" 2>stderr.txt || status=$?
fail() { echo "demo_no_display: $*" >&2; cat stderr.txt >&2; exit 1; }
[ "$status" -eq 0 ] || fail "exit code $status, expected 0"
grep -q "lumora: no display found" stderr.txt || fail "no message on stderr"
grep -q "xvfb-run" stderr.txt || fail "the message does not say how to run it"
[ ! -e report.txt ] || fail "report.txt was written"
echo "demo_no_display: ok"
