#!/usr/bin/env bash
# scripts/lib/ctest_quiet.awk on a ctest run where one path is missing: its skipped tests become
# one line, a failure, another skipped test and the "tests passed" line stay as ctest wrote them.
set -euo pipefail
filter="$(dirname "$0")/../../scripts/lib/ctest_quiet.awk"
input='      Start  1: scalar.CopyPerPath.Rows
 1/6 Test  #1: scalar.CopyPerPath.Rows ............   Passed    0.01 sec
 2/6 Test  #2: avx512.CopyPerPath.Rows ............***Skipped   0.01 sec
 3/6 Test  #3: avx512.Modes/AllPixelsPerPath.Every/mode12_565  # GetParam() = 8-byte object <0C>   ***Skipped   0.01 sec
 4/6 Test  #4: neon.CopyPerPath.Rows ..............***Skipped   0.01 sec
 5/6 Test  #5: demo_end_to_end ....................***Skipped   0.01 sec
 6/6 Test  #6: Views.Refusals .....................***Failed    0.01 sec

83% tests passed, 1 tests failed out of 6

Total Test time (real) =   0.10 sec

The following tests did not run:
	  2 - avx512.CopyPerPath.Rows (Skipped)
	  3 - avx512.Modes/AllPixelsPerPath.Every/mode12_565  # GetParam() = 8-byte object <0C> (Skipped)
	  4 - neon.CopyPerPath.Rows (Skipped)
	  5 - demo_end_to_end (Skipped)

The following tests FAILED:
	  6 - Views.Refusals (Failed)'
want='      Start  1: scalar.CopyPerPath.Rows
 1/6 Test  #1: scalar.CopyPerPath.Rows ............   Passed    0.01 sec
 5/6 Test  #5: demo_end_to_end ....................***Skipped   0.01 sec
 6/6 Test  #6: Views.Refusals .....................***Failed    0.01 sec

83% tests passed, 1 tests failed out of 6

Total Test time (real) =   0.10 sec

The following tests did not run:
	  5 - demo_end_to_end (Skipped)
avx512: not on this processor, 2 tests skipped
neon: not on this processor, 1 tests skipped

The following tests FAILED:
	  6 - Views.Refusals (Failed)'
diff -u <(printf '%s\n' "$want") <(awk -f "$filter" <<<"$input") || { echo "ctest_quiet.awk: unexpected output" >&2; exit 1; }
echo "ctest_quiet: ok"
