#!/usr/bin/env bash
# Builds the thread-sanitizer preset and runs the demo, platform and bitmap suites under it (also
# the executable without a display and the picture corpus): among them the demo's real timer
# thread while frames are drawn and keys change the mode
# (DemoTest.RealTimerThreadWhileFramesAreDrawnAndKeysChangeTheMode), and the platform's threads
# and queue; then the library's context suite, whose threads draw side by side, each on a context
# of its own (FxContexts.*). Any race report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan -G Ninja
cmake --build --preset tsan -j8 --target demo_tests platform_headless_tests platform_sdl_tests \
  demo_bitmap_tests lumora_demo fuzz_bmp_replay fx_tests
export TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# Every test of what was built (the suites not built here register as *_NOT_BUILT) but the
# library's pixel suites, which run no threads; the desktop run under Xvfb is left to the ordinary
# suite.
ctest --preset tsan -E '(_NOT_BUILT|^demo_end_to_end|^demo_end_to_end_file_size_limit|^sdl_example_frame|^sdl_example_frame_pixels|^tilemap_example|^perf_modes_smoke|^docs_mode_table|^fuzz_blt_corpus|^package_consumer|^perf_smoke)$|^(scalar|sse2|avx2|avx512|Fx)\.'
# The library's threads, each drawing on a context of its own.
ctest --preset tsan -R '^Fx\.FxContexts\.'
