#!/usr/bin/env bash
# Every drawing mode as WebAssembly under node, scalar build and SIMD build (wasm128 path), beside
# the native paths of this machine, all timed by the same program (lumora_perf_modes, perf/modes)
# in the same run: three rounds, the builds in turns, the median of each figure. Writes the
# section "WebAssembly beside native" at the end of docs/performance.md (scripts/perf.sh, which
# writes the rest of the file, runs this at its end), with the load of the machine.
#
# Usage: scripts/perf-web.sh [rounds]     (default 3; JOBS and LUMORA_PERF_CPU as in scripts/perf.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/perf_pin.sh
install_missing cmake ninja-build googletest emscripten nodejs
export NODE_PATH=/usr/share/nodejs
rounds="${1:-3}"

cmake --preset default -G Ninja >/dev/null
cmake --build --preset default -j "${JOBS:-4}" --target lumora_perf_modes
for preset in web-fx web-fx-simd; do
  cmake --preset "$preset" -G Ninja >/dev/null
  cmake --build --preset "$preset" -j "${JOBS:-4}" --target lumora_perf_modes
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for round in $(seq "$rounds"); do
  echo "== round $round of $rounds"
  timed build/default/perf/modes/lumora_perf_modes >"$out/native.$round"
  timed node build/web-fx/perf/modes/lumora_perf_modes.js >"$out/wasm.$round"
  timed node build/web-fx-simd/perf/modes/lumora_perf_modes.js >"$out/simd.$round"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//' || true)
section=$(python3 - "$out" "$rounds" <<'PY'
import os, re, statistics, sys
out, rounds = sys.argv[1], int(sys.argv[2])
figures = {}  # (column, mode) -> {'full': [..], 'sprite': [..]}
names, order, columns = {}, [], []
for build, prefix in (("native", ""), ("wasm", "wasm "), ("simd", "wasm simd ")):
    for r in range(1, rounds + 1):
        path = None
        for line in open(os.path.join(out, f"{build}.{r}")):
            m = re.match(r"== path (\S+) ==", line)
            if m:
                path = m.group(1)
                continue
            m = re.match(r"(\d+)\s+(\S+)\s+(\S+)\s+(\S+)$", line.strip())
            if not m or not path:
                continue
            # The SIMD build's own scalar path is not a figure of interest (the scalar build is).
            if build == "simd" and path != "wasm128":
                continue
            column = "wasm scalar" if build == "wasm" else "wasm128" if build == "simd" else path
            mode = int(m.group(1))
            names[mode] = m.group(2)
            if mode not in order:
                order.append(mode)
            if column not in columns:
                columns.append(column)
            f = figures.setdefault((column, mode), {"full": [], "sprite": []})
            for shape, text in (("full", m.group(3)), ("sprite", m.group(4))):
                if text != "-":
                    f[shape].append(float(text))
native = [c for c in columns if not c.startswith("wasm")]
shown = [c for c in native if c != "generic"] + ["wasm scalar", "wasm128"]
def median(column, mode, shape):
    v = figures.get((column, mode), {}).get(shape, [])
    return statistics.median(v) if v else None
def cell(v):
    return "-" if v is None else f"{v:.0f}" if v >= 100 else f"{v:.1f}"
def ratio(a, b):
    return "-" if a is None or b is None or b == 0 else f"{a / b:.1f}"
for shape, title in (("full", "640 x 480 onto 640 x 480"), ("sprite", "128 x 128 sprite at (257, 176)")):
    print(f"\n### {title}, Mpix/s (median of {rounds})\n")
    head = ["mode", "identifier"] + shown + ["wasm128 / wasm scalar", "sse2 / wasm128"]
    print("| " + " | ".join(head) + " |")
    print("|" + " --- |" * len(head))
    for mode in sorted(order):
        vals = [median(c, mode, shape) for c in shown]
        if all(v is None for v in vals):
            continue
        simd, scalar, sse2 = median("wasm128", mode, shape), median("wasm scalar", mode, shape), median("sse2", mode, shape)
        print("| " + " | ".join([str(mode), names[mode]] + [cell(v) for v in vals] + [ratio(simd, scalar), ratio(sse2, simd)]) + " |")
PY
)
{
  echo "## WebAssembly beside native"
  echo
  echo "Written by scripts/perf-web.sh: lumora_perf_modes (perf/modes: every mode that draws on a view, level"
  echo "and destLevel 20 where read, angle 30; batches of calls after the destination is restored, the median"
  echo "batch) natively on every path this processor runs, and under node $(node --version) as the scalar"
  echo "WebAssembly build (no SIMD instruction) and the SIMD build (-msimd128, the wasm128 path); $rounds"
  echo "rounds in turns, the median of the rounds. Machine: ${cpu:-unknown CPU}, $(nproc --all) cores, shared:"
  echo "load average (1, 5, 15 min) $load_before before and $load_after after. Date: $(date -u +%Y-%m-%d)."
  echo "Native: g++ -O3 (preset default); WebAssembly: Debian's emscripten $(emcc --version | head -n1 | sed 's/.* \([0-9][0-9.]*\) .*/\1/'), -O3."
  echo "The native columns are this run's, on this machine (the tables above may come from another one)."
  echo "$section"
} >"$out/section.md"
doc=docs/performance.md
[ -f "$doc" ] || : >"$doc"
# Keep what comes before the section; replace the section (it runs to the end of the file).
python3 - "$doc" "$out/section.md" <<'PY'
import sys
doc, section = sys.argv[1], open(sys.argv[2]).read()
text = open(doc).read()
at = text.find("## WebAssembly beside native\n")
before = (text if at < 0 else text[:at]).rstrip("\n")
open(doc, "w").write((before + "\n\n" if before else "") + section)
PY
echo "wrote the WebAssembly section of $doc"
cat "$out/section.md"
