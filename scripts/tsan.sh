#!/usr/bin/env bash
# Builds the thread-sanitizer preset and runs the demo, platform and bitmap suites under it (also
# the executable without a display and the picture corpus): among them the demo's real timer
# thread while frames are drawn and keys change the mode
# (DemoTest.RealTimerThreadWhileFramesAreDrawnAndKeysChangeTheMode), and the platform's threads
# and queue. Any race report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan -G Ninja
cmake --build --preset tsan -j8 --target demo_tests platform_headless_tests platform_sdl_tests \
  demo_bitmap_tests lumora_demo fuzz_bmp_replay
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# Every test of what was built (the suites not built here register as *_NOT_BUILT); the desktop
# run under Xvfb is left to the ordinary suite.
ctest --preset tsan -E '(_NOT_BUILT|^demo_end_to_end|^fuzz_blt_corpus|^package_consumer|^perf_smoke)$'
