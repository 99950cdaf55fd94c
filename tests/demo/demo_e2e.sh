#!/usr/bin/env bash
# End-to-end run of the real demo executable in a virtual X display:
# OK on the options dialog, close the "info" box, wait (without focusing the window) for a title
# with mode 0 and a frame rate above 0, press F4 and wait for mode 30 with its name, check that a screenshot
# of the window is not one flat colour, press ESC, and check the exit code and report.txt.
# Usage: demo_e2e.sh DEMO_EXECUTABLE ASSETS_DIR [file-size-limit]. Exits 77 (skipped) when Xvfb is
# not installed. With file-size-limit the demo runs with a file size limit of 0 (ulimit -f 0): its
# report cannot be written, and it must say why, leave no temporary file and run on as usual.
# Bounded in time: every wait has a deadline and everything started here is stopped on exit.
set -uo pipefail

demo_exe="$1"
assets="$2"
size_limited=""
[ "${3:-}" = file-size-limit ] && size_limited=1

if ! command -v Xvfb >/dev/null 2>&1; then
  echo "SKIP: Xvfb is not installed (scripts/setup.sh installs it); end-to-end demo test not run"
  exit 77
fi
for tool in xdotool xwininfo import identify; do
  command -v "$tool" >/dev/null 2>&1 || { echo "FAIL: $tool is missing (run scripts/setup.sh)"; exit 1; }
done

# In a sanitizer build: leaks of system libraries loaded by SDL are not ours.
export LSAN_OPTIONS="suppressions=$(cd "$(dirname "$0")" && pwd)/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"

scratch="$(mktemp -d)"
xvfb_pid=""
demo_pid=""
cleanup() {
  [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*"
  [ -f "$scratch/demo.log" ] && { echo "--- demo output"; cat "$scratch/demo.log"; }
  exit 1
}

# A display of our own: Xvfb picks a free number and writes it to the pipe.
exec 3<> <(:)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=""
read -r -t 15 display_number <&3 || true
exec 3>&-
[ -n "$display_number" ] || fail "Xvfb did not start: $(cat "$scratch/xvfb.log")"
export DISPLAY=":$display_number"

cp "$assets/back.bmp" "$assets/ship04.bmp" "$scratch/" || fail "pictures missing in $assets"

# Waits up to $1 seconds for the command "$2..." to succeed; prints its output.
wait_for() {
  local deadline=$((SECONDS + $1)); shift
  local out
  while [ "$SECONDS" -lt "$deadline" ]; do
    if out="$("$@" 2>/dev/null)" && [ -n "$out" ]; then printf '%s\n' "$out"; return 0; fi
    kill -0 "$demo_pid" 2>/dev/null || return 1
    sleep 0.2
  done
  return 1
}
# X window ids of top-level windows whose title is exactly $1 (message boxes included).
windows_titled() {
  xwininfo -root -tree | sed -n "s/^ *\(0x[0-9a-f]*\) \"$1\".*/\1/p"
}
title_of() { xdotool getwindowname "$1"; }
title_matches() { title_of "$1" | grep -E "$2"; }

if [ -n "$size_limited" ]; then
  # The limit applies to regular files only: the demo's output goes through a pipe to its log.
  mkfifo "$scratch/output"
  cat "$scratch/output" >"$scratch/demo.log" &
  log_pid=$!
  (cd "$scratch" && ulimit -f 0 && exec timeout 150 "$demo_exe") >"$scratch/output" 2>&1 &
else
  (cd "$scratch" && exec timeout 150 "$demo_exe") >"$scratch/demo.log" 2>&1 &
fi
demo_pid=$!

# The first window waits for Mesa and the dialog's first frame: on a busy machine that takes a while.
dialog="$(wait_for 60 windows_titled Lumora | head -n1)" || fail "no options dialog appeared"
xdotool windowfocus --sync "$dialog" 2>/dev/null || true
xdotool key --window "$dialog" Return 2>/dev/null

info="$(wait_for 30 windows_titled info | head -n1)" || fail "no \"info\" box appeared"
xdotool key --window "$info" Return 2>/dev/null

# No window manager runs here: the window asks for the focus itself when it is shown (without it,
# it stays black at 0 fps), so it is not focused from here before its first frames are counted.
window="$(wait_for 30 windows_titled 'Blit Mode.*' | head -n1)" || fail "no \"Blit Mode\" window"

first="$(wait_for 20 title_matches "$window" '^Blit Mode -  0,     BltFast,       [1-9][0-9]* fps$')" ||
  fail "no title with mode 0 and frames; last title: \"$(title_of "$window")\""
echo "title: $first"

# Keys go through XTEST to the focused window, as a keyboard would send them.
xdotool windowfocus "$window" 2>/dev/null; xdotool key F4
second="$(wait_for 10 title_matches "$window" '^Blit Mode -  30,     ')" ||
  fail "F4 did not select mode 30; last title: \"$(title_of "$window")\""
grep -qF ' 30,     Alpha Blending + Color Keying,       ' <<<"$second" || fail "mode 30 name wrong: \"$second\""
echo "title: $second"

import -window "$window" "$scratch/shot.png" 2>"$scratch/import.log" || fail "screenshot failed: $(cat "$scratch/import.log")"
colours="$(identify -format '%k' "$scratch/shot.png")"
[ "${colours:-0}" -gt 1 ] || fail "the window shows one flat colour"
echo "screenshot: $colours colours"

xdotool windowfocus "$window" 2>/dev/null; xdotool key Escape
deadline=$((SECONDS + 15))
while kill -0 "$demo_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do sleep 0.2; done
kill -0 "$demo_pid" 2>/dev/null && fail "the demo did not end after ESC"
wait "$demo_pid"; rc=$?
demo_pid=""
[ "$rc" -eq 0 ] || fail "exit code $rc"

if [ -n "$size_limited" ]; then
  wait "$log_pid" # the whole log
  [ ! -e "$scratch/report.txt" ] || fail "report.txt written past the file size limit"
  leftovers="$(cd "$scratch" && ls report.txt.tmp-* 2>/dev/null)"
  [ -z "$leftovers" ] || fail "temporary file left: $leftovers"
  grep -qF "report.txt could not be written completely: report.txt: File too large" "$scratch/demo.log" ||
    fail "no debugger line saying why the report is missing"
  echo "PASS"
  exit 0
fi
[ -f "$scratch/report.txt" ] || fail "no report.txt"
lines="$(wc -l <"$scratch/report.txt")"
[ "$lines" -eq 16 ] || fail "report.txt has $lines lines"
echo "PASS"
