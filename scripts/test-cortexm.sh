#!/usr/bin/env bash
# Builds the effect library for bare-metal Cortex-M4F, Cortex-M0+ and Cortex-M55 (arm-none-eabi,
# newlib-nano, no exceptions; embedded/cortex-m/), runs the images under QEMU with semihosting (the
# M4F's and M0+'s on the mps2-an386 board, the M55's on mps3-an547), and checks them against the
# host:
#  - the hash program (every drawing mode number in 565 and 555 at several levels, positions,
#    angles and scales, one FNV-1a hash of the destination per call) prints the same lines on the
#    Cortex-M4F on its scalar and its DSP path (fx_hashes_dsp.elf), on the Cortex-M0+ image (run
#    on the board's M4, which executes ARMv6-M code, with unaligned accesses made to fault as on an
#    M0+), on the Cortex-M55 on its scalar, DSP and Helium (mve) paths (fx_hashes_mve.elf) and on
#    the host's library on its scalar path;
#  - the images' own checks hold (exit status 0): DDFxInit takes nothing from the heap, the calls
#    take nothing, a surface larger than the memory is refused with null;
#  - the minimal program (DDFxInit and one keyed copy) draws what it should and links no malloc.
#  - the C programs (embedded/cortex-m/fx_c_blit.c, on fx_blit) draw what they should, on the whole
#    library and on a library of their one mode (build/cortexm-<cpu>-one, LUMORA_FX_MODES=KeyedCopy),
#    which refuses every other mode as not built;
#  - the footprint (scripts/footprint.sh) keeps the budgets of embedded/footprint-budget.txt;
#  - the library's GoogleTest suite (tests/fx) passes on the Cortex-M55 (fx_suite.elf in DDR,
#    mps3-an547-suite.ld): the path-independent tests once, the *PerPath suites on the scalar and
#    on the Helium (mve) path in SUITE_SHARDS shards each (default JOBS / 2), the runs in the
#    background beside the images' runs (at most JOBS at once; QEMU's exit status is GoogleTest's).
#    Left out of that build (FX_TEST_BARE_METAL: one thread of execution): the two thread cases of
#    FxContexts (ThreadsWithTheirOwnContextsDrawWhatTheSameCallsDrawOneAfterAnother,
#    LevelTermsOfOneContextDoNotReachAnother); the source fenced by inaccessible memory is fenced
#    there by the M55's MPU.
# Then it prints the size figures: the library, the images, and what each image's flash and RAM go
# to (embedded/cortex-m/map_sizes.awk over the linker's map files), and fails when a figure of
# docs/embedded.md differs from what it measured (DOC_FIGURES=write rewrites them).
#
# Usage: scripts/test-cortexm.sh   (build trees build/cortexm-m4, -m0plus, -m55 and build/cortexm-host)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

# The packages of this run, where any is missing (as scripts/setup.sh does).
packages=(build-essential cmake ninja-build gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib
          qemu-system-arm)
install_missing "${packages[@]}"

src=embedded/cortex-m
jobs="${JOBS:-$(nproc)}" # JOBS: a shared machine's share
configure() { # build tree, then extra arguments
  local tree="$1"
  shift
  cmake -S "$src" -B "$tree" -G Ninja -DLUMORA_WERROR=ON "$@" >"$tree.configure.log" 2>&1 ||
    { cat "$tree.configure.log"; return 1; }
}
mkdir -p build
configure build/cortexm-m4 --toolchain "$PWD/cmake/toolchain-cortex-m4.cmake"
configure build/cortexm-m0plus --toolchain "$PWD/cmake/toolchain-cortex-m0plus.cmake"
configure build/cortexm-m55 --toolchain "$PWD/cmake/toolchain-cortex-m55.cmake"
configure build/cortexm-host -DCMAKE_BUILD_TYPE=Release
configure build/cortexm-m4-one --toolchain "$PWD/cmake/toolchain-cortex-m4.cmake" -DLUMORA_FX_MODES=KeyedCopy
configure build/cortexm-m0plus-one --toolchain "$PWD/cmake/toolchain-cortex-m0plus.cmake" -DLUMORA_FX_MODES=KeyedCopy
configure build/cortexm-m55-one --toolchain "$PWD/cmake/toolchain-cortex-m55.cmake" -DLUMORA_FX_MODES=KeyedCopy
# The Cortex-M4F without the DSP path (LUMORA_FX_DSP=OFF): the smallest library, which the budgets
# are for.
configure build/cortexm-m4-lean --toolchain "$PWD/cmake/toolchain-cortex-m4.cmake" -DLUMORA_FX_DSP=OFF
configure build/cortexm-m4-lean-one --toolchain "$PWD/cmake/toolchain-cortex-m4.cmake" -DLUMORA_FX_DSP=OFF \
  -DLUMORA_FX_MODES=KeyedCopy
for tree in build/cortexm-m4 build/cortexm-m0plus build/cortexm-m55 build/cortexm-host; do
  cmake --build "$tree" -j "$jobs"
done
# The one-mode trees: the C programs only.
for tree in m4-one m0plus-one m55-one m4-lean m4-lean-one; do
  cmake --build "build/cortexm-$tree" -j "$jobs" --target fx_c_blit fx_c_modes
done

# The suite's image, and its runs started in the background (waited for at the end): the
# path-independent tests once ("Fx"), the *PerPath suites on each path in SUITE_SHARDS shards
# (GoogleTest's sharding; the start-up code takes GTEST_*=n words of -append as the environment;
# by default half of JOBS, rounded up), at most JOBS runs at once, the shards first (the longest
# runs). A run: its name, then its arguments.
cmake --build build/cortexm-m55 -j "$jobs" --target fx_suite
suite_paths=(scalar mve)
suite_shards="${SUITE_SHARDS:-$(((jobs + 1) / 2))}" # the two paths' shards fill the JOBS
suite_runs=()
for path in "${suite_paths[@]}"; do
  for ((shard = 0; shard < suite_shards; ++shard)); do
    suite_runs+=("$path-$shard:GTEST_TOTAL_SHARDS=$suite_shards GTEST_SHARD_INDEX=$shard --fx-path=$path --gtest_filter=*PerPath.*")
  done
done
suite_runs+=("Fx:--gtest_filter=-*PerPath.*")
out=build/cortexm-results
mkdir -p "$out"
run_suite() { # name, arguments: the output in $out/m55-suite-<name>.txt, "<status> <seconds>" beside it
  local status=0 start=$SECONDS
  timeout 1500 qemu-system-arm -M mps3-an547 -nographic -semihosting-config enable=on,target=native \
    -kernel build/cortexm-m55/fx_suite.elf -append "$2" </dev/null >"$out/m55-suite-$1.txt" 2>&1 || status=$?
  echo "$status $((SECONDS - start))" >"$out/m55-suite-$1.status"
}
rm -f "$out"/m55-suite-*
(
  for run in "${suite_runs[@]}"; do
    while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n; done
    run_suite "${run%%:*}" "${run#*:}" &
  done
  wait
) &
suite_pid=$!
suite_start=$SECONDS

cpus=(m4 m0plus m55)
# The board QEMU models for a processor's images.
board() { # cpu
  case "$1" in
    m55) echo mps3-an547 ;;
    *) echo mps2-an386 ;;
  esac
}

# An image under QEMU: its semihosting output in a file; main's result is QEMU's exit status.
run_image() { # board, image, output file
  local status=0
  timeout 300 qemu-system-arm -M "$1" -nographic -semihosting-config enable=on,target=native \
    -kernel "$2" </dev/null >"$3" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "FAIL: $2 ended with status $status:"
    grep -v '^call ' "$3" | tail -20
    return 1
  fi
}

failures=0
build/cortexm-host/fx_hashes >"$out/host.txt" || { echo "FAIL: the host's hash program ended with $?"; failures=$((failures + 1)); }
# The hash images of a processor: fx_hashes.elf on the scalar path, fx_hashes_<path>.elf on each
# other path it has (the M4's dsp, the M55's dsp and mve); their lists are "<cpu>" and
# "<cpu>-<path>".
hash_images() { # cpu
  local image
  for image in "build/cortexm-$1"/fx_hashes*.elf; do
    image="${image##*/fx_hashes}"
    image="${image%.elf}"
    echo "$1${image/#_/-}"
  done
}
for cpu in "${cpus[@]}"; do
  for list in $(hash_images "$cpu"); do
    image="fx_hashes${list#"$cpu"}"
    run_image "$(board "$cpu")" "build/cortexm-$cpu/${image/-/_}.elf" "$out/$list.txt" || failures=$((failures + 1))
  done
  run_image "$(board "$cpu")" "build/cortexm-$cpu/fx_minimal.elf" "$out/$cpu-minimal.txt" || failures=$((failures + 1))
  # The C programs on the whole library and on the one-mode library.
  trees=("$cpu" "$cpu-one")
  [ "$cpu" != m4 ] || trees+=(m4-lean m4-lean-one)
  for tree in "${trees[@]}"; do
    run_image "$(board "$cpu")" "build/cortexm-$tree/fx_c_blit.elf" "$out/$tree-c-blit.txt" || failures=$((failures + 1))
    run_image "$(board "$cpu")" "build/cortexm-$tree/fx_c_modes.elf" "$out/$tree-c-modes.txt" ||
      failures=$((failures + 1))
  done
  for tree in "${trees[@]}"; do
    [ "${tree%-one}" != "$tree" ] || continue
    if ! grep -q 'not built 0*[1-9a-f]' "$out/$tree-c-modes.txt"; then
      echo "FAIL: cortex-$tree: the one-mode library did not refuse the other modes as not built"
      failures=$((failures + 1))
    fi
  done
  sed "s/^/cortex-$cpu: every mode through fx_blit: /" "$out/$cpu-c-modes.txt"
  sed "s/^/cortex-$cpu: one-mode library: /" "$out/$cpu-one-c-modes.txt"
done

# The compared lines: every call, the tables line, the source hashes and the count ("info" lines
# are the image's own figures).
calls="$(grep -c '^call ' "$out/host.txt" || true)"
for cpu in "${cpus[@]}"; do
  for list in $(hash_images "$cpu"); do
    path="${list#"$cpu"}"
    path="${path#-}"
    if diff <(grep -v '^info ' "$out/host.txt") <(grep -v '^info ' "$out/$list.txt") >"$out/$list.diff"; then
      echo "cortex-$cpu: $calls calls on the ${path:-scalar} path, every hash equal to the host's (scalar path)"
    else
      echo "FAIL: cortex-$cpu: ${path:-scalar} path: hashes differ from the host's ($(grep -c '^>' "$out/$list.diff" || true) lines), first:"
      head -6 "$out/$list.diff"
      failures=$((failures + 1))
    fi
  done
  [ "$calls" -gt 0 ] || { echo "FAIL: no call hashed"; failures=$((failures + 1)); }
  # The minimal program: no heap at all.
  if arm-none-eabi-nm "build/cortexm-$cpu/fx_minimal.elf" | grep -qwE 'malloc|_malloc_r|free|_sbrk'; then
    echo "FAIL: cortex-$cpu: the minimal program links the heap"
    failures=$((failures + 1))
  fi
  sed "s/^/cortex-$cpu: /" "$out/$cpu-minimal.txt"
done

echo
echo "== sizes (bytes) =="
for cpu in "${cpus[@]}"; do
  tree="build/cortexm-$cpu"
  echo "-- cortex-$cpu: library (liblumorafx.a, every object before the link drops what is unused)"
  arm-none-eabi-size -A "$tree/lumora/fx/liblumorafx.a" |
    awk '/^\.text/ {t += $2} /^\.rodata/ {r += $2} /^\.data/ {d += $2} /^\.bss/ {b += $2}
         END {printf "code %d, read-only data %d (flash %d); data %d, bss %d\n", t, r, t + r, d, b}'
  for image in fx_minimal fx_hashes; do
    echo "-- cortex-$cpu: $image.elf"
    arm-none-eabi-size "$tree/$image.elf" | tail -1 |
      awk '{printf "arm-none-eabi-size: text %d, data %d, bss %d: flash %d, static RAM %d\n", $1, $2, $3, $1 + $2, $2 + $3}'
    awk -f "$src/map_sizes.awk" "$tree/$image.map"
  done
  grep '^info ' "$out/$cpu.txt" | sed "s/^info /cortex-$cpu: /"
done

# The figures docs/embedded.md gives, from this run (scripts/lib/doc_figures.sh: a page that
# disagrees fails; DOC_FIGURES=write scripts/test-cortexm.sh rewrites them). The M4's minimal
# image: the library's part of it (its map), the image whole (arm-none-eabi-size).
source scripts/lib/doc_figures.sh
thousands() { awk -v n="$1" 'BEGIN { s = n ""; t = ""; while (length(s) > 3) { t = "," substr(s, length(s) - 2) t; s = substr(s, 1, length(s) - 3) } print s t }'; }
library_row="$(awk -f "$src/map_sizes.awk" build/cortexm-m4/fx_minimal.map | awk '$1 == "library"')"
minimal_size="$(arm-none-eabi-size build/cortexm-m4/fx_minimal.elf | tail -1)"
context_bytes="$(sed -n 's/^info sizeof(FxContext) \([0-9]*\).*/\1/p' "$out/m4.txt")"
doc_figure docs/embedded.md m4-calls "$(thousands "$calls")"
doc_figure docs/embedded.md m4-library-flash "$(doc_kb "$(awk '{print $6}' <<< "$library_row")")"
doc_figure docs/embedded.md m4-library-rodata "$(doc_kb "$(awk '{print $3}' <<< "$library_row")")"
doc_figure docs/embedded.md m4-library-ram "$(doc_kb "$(awk '{print $7}' <<< "$library_row")")"
doc_figure docs/embedded.md m4-minimal-flash "$(doc_kb "$(awk '{print $1 + $2}' <<< "$minimal_size")")"
doc_figure docs/embedded.md m4-minimal-ram "$(doc_kb "$(awk '{print $2 + $3}' <<< "$minimal_size")")"
doc_figure docs/embedded.md context-bytes "$(thousands "$context_bytes")"
failures=$((failures + doc_figure_failures))
echo
echo "== footprint =="
rows=()
# The M4's budgeted row is the library without the DSP path; the default build's is beside it.
rows+=("m4:build/cortexm-m4-lean:build/cortexm-m4-lean-one:$out/m4.txt:$out/m4-lean-c-modes.txt")
rows+=("m4dsp:build/cortexm-m4:build/cortexm-m4-one:$out/m4.txt:$out/m4-c-modes.txt")
for cpu in m0plus m55; do
  rows+=("$cpu:build/cortexm-$cpu:build/cortexm-$cpu-one:$out/$cpu.txt:$out/$cpu-c-modes.txt")
done
scripts/footprint.sh footprint "${rows[@]}" || failures=$((failures + 1))

echo
echo "== the library's suite on the Cortex-M55 (fx_suite.elf) =="
wait "$suite_pid"
# Each group of runs (Fx, and each path's shards): the tests passed and skipped, the longest run;
# a run fails where QEMU's status (GoogleTest's) is not 0, where it passed nothing, or where the
# path it was to run was not there.
for group in Fx "${suite_paths[@]}"; do
  passed=0 skipped=0 longest=0 count=0
  for run in "${suite_runs[@]}"; do
    name="${run%%:*}"
    [ "$name" = "$group" ] || [ "${name%-*}" = "$group" ] || continue
    read -r status seconds <"$out/m55-suite-$name.status"
    n="$(sed -n 's/^\[  PASSED  \] \([0-9]*\) tests\?\..*/\1/p' "$out/m55-suite-$name.txt")"
    k="$(sed -n 's/^\[  SKIPPED \] \([0-9]*\) tests\?,.*/\1/p' "$out/m55-suite-$name.txt")"
    if [ "$status" -ne 0 ] || [ -z "$n" ] || grep -q 'is not on this processor' "$out/m55-suite-$name.txt"; then
      echo "FAIL: cortex-m55: suite, $name (${run#*:}): status $status after $seconds s:"
      grep -E '^\[  FAILED  \]|Failure|^fault' "$out/m55-suite-$name.txt" | head -20 || tail -20 "$out/m55-suite-$name.txt"
      failures=$((failures + 1))
      continue
    fi
    passed=$((passed + n)) skipped=$((skipped + ${k:-0})) count=$((count + 1))
    [ "$seconds" -le "$longest" ] || longest=$seconds
  done
  if [ "$passed" -eq 0 ]; then
    echo "FAIL: cortex-m55: suite, $group: no test passed"
    failures=$((failures + 1))
  elif [ "$group" = Fx ]; then
    echo "cortex-m55: suite, the path-independent tests: $passed passed, $skipped skipped, in $longest s"
  else
    echo "cortex-m55: suite, the *PerPath tests on the $group path: $passed passed, $skipped skipped ($count shards, the longest $longest s)"
  fi
done
echo "cortex-m55: the suite's runs took $((SECONDS - suite_start)) s together"

if [ "$failures" -ne 0 ]; then
  echo "test-cortexm: $failures failure(s)"
  exit 1
fi
echo "test-cortexm: passed"
