#!/usr/bin/env bash
# Builds the effect library and its suite alone (option LUMORA_FX_ONLY) for 64-bit ARM Linux
# (aarch64-linux-gnu) and 32-bit ARM Linux (arm-linux-gnueabihf) with Debian's cross compilers, and
# runs the whole suite under qemu-user: the suites registered per path on the scalar and the NEON
# path (the NEON path compared with the scalar one mode by mode, the reference registry's sweep on
# each), the others once. The 32-bit suite then runs again on an emulated processor without NEON
# (QEMU_CPU=cortex-a15,neon=off), where the library must start on the scalar path, nothing of it may
# use a NEON instruction, and CTest reports the neon.* tests as skipped.
#
# qemu shows that the NEON path draws exactly what the scalar path draws; its timings say nothing
# about the speed of ARM hardware.
#
# Usage: scripts/test-arm.sh [aarch64|armhf]...   (both by default; build trees build/<name>)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

# The packages of this run, where any is missing (as scripts/setup.sh does): the cross compilers,
# qemu-user and the GoogleTest sources, which are compiled for each target.
packages=(cmake ninja-build g++-aarch64-linux-gnu g++-arm-linux-gnueabihf qemu-user googletest)
install_missing "${packages[@]}"

targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(aarch64 armhf)
jobs="${JOBS:-$(nproc)}" # JOBS: a shared machine's share

# Tests per group (the name's first part: scalar, neon or Fx, the suites registered once) of a
# CTest log: "<label> <group>: N tests, P passed, S skipped, F failed".
summarize() {
  local label="$1" log="$2"
  awk -v label="$label" '
    match($0, /Test +#[0-9]+: [^ ]+/) {
      name = substr($0, RSTART, RLENGTH); sub(/^Test +#[0-9]+: /, "", name)
      group = name; sub(/\..*/, "", group)
      state = ($0 ~ /Passed +[0-9.]+ sec/) ? "passed" : ($0 ~ /Skipped +[0-9.]+ sec/) ? "skipped" : "failed"
      if (!(group in total)) order[++groups] = group
      total[group]++; count[group, state]++
    }
    END {
      for (i = 1; i <= groups; i++) {
        g = order[i]
        printf "test-arm: %-24s %-6s %4d tests, %4d passed, %4d skipped, %d failed\n", label, g, total[g],
               count[g, "passed"], count[g, "skipped"], count[g, "failed"]
      }
    }' "$log"
}

# Fields of a summary line: $3 the group, $6 passed, $8 skipped.

# ctest on a configured tree; fails on any failed test. $3 set: the QEMU_CPU of the run.
run_suite() {
  local dir="$1" label="$2" cpu="${3:-}" log status=0
  log="$dir/ctest-${label//[^a-z0-9]/-}.log"
  if [ -n "$cpu" ]; then
    QEMU_CPU="$cpu" ctest --test-dir "$dir" -j"$jobs" --output-on-failure > "$log" 2>&1 || status=$?
  else
    ctest --test-dir "$dir" -j"$jobs" --output-on-failure > "$log" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    grep -vE '^ *Start |Passed +[0-9.]+ sec$' "$log" >&2
    echo "test-arm: $label FAILED (whole log: $log)" >&2
    exit 1
  fi
  summary="$(summarize "$label" "$log")"
  echo "$summary"
  echo "test-arm: $label: $(grep -E 'tests passed' "$log")"
}

# No run with NEON may skip anything: a skipped neon.* test would mean the NEON path went unchecked.
expect_nothing_skipped() {
  if awk '$8 != 0 { bad = 1 } END { exit !bad }' <<< "$summary"; then
    echo "test-arm: $1: tests were skipped on a processor that runs every path built" >&2
    exit 1
  fi
}

for target in "${targets[@]}"; do
  case "$target" in
    aarch64) triple=aarch64-linux-gnu ;;
    armhf) triple=arm-linux-gnueabihf ;;
    *) echo "test-arm: unknown target '$target' (aarch64, armhf)" >&2; exit 2 ;;
  esac
  dir="build/$target" # the preset's binaryDir
  mkdir -p "$dir"
  cmake --preset "$target" -G Ninja > "$dir/configure.log" 2>&1 || { cat "$dir/configure.log" >&2; exit 1; }
  cmake --build --preset "$target" -j"$jobs" > "$dir/build.log" 2>&1 || { cat "$dir/build.log" >&2; exit 1; }
  echo "test-arm: $target built ($triple-g++ $("$triple-g++" -dumpfullversion))"

  if [ "$target" = armhf ]; then
    # The NEON object (-mfpu=neon) may define no function that the rest of the library could share:
    # the linker keeps one copy of an inline function, and a NEON copy would then run on processors
    # without NEON. Its global symbols are its tables: of bodies (the modes', the alpha sources') and
    # of transform walks.
    object="$(find "$dir/fx" -path '*lumora_fx_neon.dir/*' -name '*.o')"
    exported="$("$triple-nm" -C --defined-only -g "$object" | awk '{ $1 = ""; $2 = ""; sub(/^ +/, ""); print }')"
    if [ "$exported" != "$(printf 'fx::neon::kAlphaBodies\nfx::neon::kTransformWalks\nfx::neon::kBodies')" ]; then
      printf 'test-arm: the NEON object defines more than its tables of bodies:\n%s\n' "$exported" >&2
      exit 1
    fi
  fi

  run_suite "$dir" "$target"
  expect_nothing_skipped "$target"

  if [ "$target" = armhf ]; then
    run_suite "$dir" "armhf-without-neon" "cortex-a15,neon=off"
    if ! awk '$3 == "neon" { neon = 1; if ($6 != 0 || $8 == 0) bad = 1 }
              $3 != "neon" && $8 != 0 { bad = 1 }
              END { exit bad || !neon }' <<< "$summary"; then
      echo "test-arm: without NEON every neon.* test must be skipped and nothing else" >&2
      exit 1
    fi
  fi
done
