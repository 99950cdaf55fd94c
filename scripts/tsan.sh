#!/usr/bin/env bash
# Builds the thread-sanitizer preset and runs the demo, platform and bitmap suites under it: the
# demo's real timer thread while frames are drawn and keys change the mode
# (DemoTest.RealTimerThreadWhileFramesAreDrawnAndKeysChangeTheMode), the platform's threads and
# queue. Any race report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan -G Ninja
cmake --build --preset tsan -j8 --target demo_tests platform_headless_tests platform_sdl_tests demo_bitmap_tests
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
ctest --preset tsan -R '^(DemoTest|FrameTest|KeyTest|TitleTest|Startup[A-Za-z]*|Headless|Sdl|Formats/BitmapTest|Assets)\.' \
      -E 'demo_end_to_end'
