#!/usr/bin/env bash
# Builds the release preset and runs lumora_perf: every drawing mode beside memcpy, SDL2 and
# pixman, then the table of medians. Extra arguments go to the program (Google Benchmark flags,
# e.g. --benchmark_filter=fx/12 or --benchmark_repetitions=15). The console output stays as it is;
# the table is also written to docs/performance.md as markdown, with the machine and the date, and
# scripts/perf-web.sh adds the WebAssembly figures beside the native paths (LUMORA_PERF_WEB=0: not).
# On a shared machine: JOBS=n limits the build's jobs, LUMORA_PERF_CPU=c pins every timed program
# to core c (taskset), e.g. JOBS=3 LUMORA_PERF_CPU=14 taskset -c 0-10 scripts/perf.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/perf_pin.sh
cmake --preset default -G Ninja > /dev/null
cmake --build --preset default ${JOBS:+-j "$JOBS"} --target lumora_perf
out=$(mktemp)
trap 'rm -f "$out"' EXIT
timed build/default/perf/lumora_perf "$@" | tee "$out"

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//' || true)
paths=$(grep -m1 -E '^Pixel-loop path' "$out" | sed 's/^Pixel-loop paths*: //; s/\.$//' || true)
{
  echo "# Lumora FX speed"
  echo
  echo "Machine: ${cpu:-unknown CPU}, $(nproc --all) cores${LUMORA_PERF_CPU:+ (timed on core $LUMORA_PERF_CPU)}; pixel-loop paths: ${paths:-unknown}. Date: $(date -u +%Y-%m-%d)."
  echo "Written by scripts/perf.sh from lumora_perf's table of medians (arguments: ${*:-none})."
  echo
  # The table: from the line after Google Benchmark's output to the end. Headings (== ... ==) become
  # sections, column rows become markdown tables (columns split at two or more spaces).
  sed -n '/^Lumora FX speed:/,$p' "$out" | awk '
    function row(line,   n, cells, i, s) {
      n = split(line, cells, /  +/); s = "|"
      for (i = 1; i <= n; ++i) if (cells[i] != "" || i == 1) s = s " " cells[i] " |"
      return s
    }
    /^== .* ==$/ { gsub(/^== | ==$/, ""); print "\n## " $0 "\n"; table = 0; next }
    /^$/ { if (table) print ""; table = 0; next }
    /^mode  / || /^row  / || /^ +full Mpix/ {
      h = row($0); print h; n = gsub(/\|/, "|", h); s = "|"; for (i = 1; i < n; ++i) s = s " --- |"; print s
      table = 1; next
    }
    table { print row($0); next }
    { print }
  '
} > docs/performance.md
echo "wrote docs/performance.md"
# The WebAssembly builds beside the native paths: a section of its own at the end of the file.
[ "${LUMORA_PERF_WEB:-1}" = 0 ] || scripts/perf-web.sh
