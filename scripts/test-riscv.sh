#!/usr/bin/env bash
# Builds the effect library for RISC-V and checks it against the host:
#  rv32  bare-metal RV32IMC (riscv64-unknown-elf-gcc, picolibc, libc++'s headers;
#        cmake/toolchain-riscv32imc.cmake, embedded/riscv32/): the Cortex-M hash program under
#        qemu-system-riscv32 -M virt with semihosting prints the same lines as the host's library on
#        its scalar path, its memory checks hold (exit status 0), and the minimal program draws its
#        keyed copy without linking malloc. Then the size figures of both images.
#  rv64  64-bit RISC-V Linux (RV64GC, riscv64-linux-gnu-g++; preset riscv64): the library's whole
#        suite under qemu-riscv64, on the scalar path, nothing skipped.
#  rv64-clang  the same built by clang 14 (preset riscv64-clang), the compiler that has code
#        generation for the vector extension (gcc 12 has none). No object of the library but a
#        vector path's may hold a vector instruction. Where the build has a vector path (rvv.*
#        tests), the suite runs on processors with 128- and 256-bit vectors, nothing skipped, and on
#        one without the extension, where the rvv.* tests must be skipped and nothing else;
#        otherwise once.
#
# qemu shows that the pixels are the host's; its timings say nothing about the speed of RISC-V
# hardware.
#
# Usage: scripts/test-riscv.sh [rv32|rv64|rv64-clang]...   (all by default; build trees
#        build/riscv32, build/riscv64, build/riscv64-clang, and build/cortexm-host for the host's
#        hashes)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh

# The packages of this run, where any is missing (as scripts/setup.sh does): the bare-metal
# compiler, its C library and LLVM's C++ headers, the Linux cross compiler, both emulators and the
# GoogleTest sources, which are compiled for the target.
packages=(build-essential cmake ninja-build gcc-riscv64-unknown-elf picolibc-riscv64-unknown-elf libc++-14-dev
          qemu-system-misc g++-riscv64-linux-gnu qemu-user googletest clang)
install_missing "${packages[@]}"

parts=("$@")
[ ${#parts[@]} -gt 0 ] || parts=(rv32 rv64 rv64-clang)
jobs="${JOBS:-$(nproc)}" # JOBS: a shared machine's share
failures=0
mkdir -p build

configure() { # source, build tree, then extra arguments
  local src="$1" tree="$2"
  shift 2
  cmake -S "$src" -B "$tree" -G Ninja -DLUMORA_WERROR=ON "$@" >"$tree.configure.log" 2>&1 ||
    { cat "$tree.configure.log"; return 1; }
}

rv32() {
  local tree=build/riscv32 out=build/riscv32-results image status elf
  configure embedded/riscv32 "$tree" --toolchain "$PWD/cmake/toolchain-riscv32imc.cmake" || return 1
  configure embedded/cortex-m build/cortexm-host -DCMAKE_BUILD_TYPE=Release || return 1
  cmake --build "$tree" -j "$jobs" >"$tree.build.log" 2>&1 || { cat "$tree.build.log"; return 1; }
  # The C programs once more on a library of their one mode (the footprint's one-mode figure).
  configure embedded/riscv32 "$tree-one" --toolchain "$PWD/cmake/toolchain-riscv32imc.cmake" \
    -DLUMORA_FX_MODES=KeyedCopy || return 1
  cmake --build "$tree-one" -j "$jobs" --target fx_c_blit fx_c_modes >"$tree-one.build.log" 2>&1 ||
    { cat "$tree-one.build.log"; return 1; }
  cmake --build build/cortexm-host -j "$jobs" >build/cortexm-host.build.log 2>&1 ||
    { cat build/cortexm-host.build.log; return 1; }
  echo "test-riscv: rv32 built (riscv64-unknown-elf-g++ $(riscv64-unknown-elf-g++ -dumpfullversion), -march=rv32imc)"

  mkdir -p "$out"
  build/cortexm-host/fx_hashes >"$out/host.txt" || { echo "FAIL: the host's hash program ended with $?"; return 1; }
  mkdir -p "$out/one"
  # one/<image>: the image of the one-mode tree.
  for image in fx_hashes fx_minimal fx_c_blit fx_c_modes one/fx_c_blit one/fx_c_modes; do
    status=0
    elf="$tree/$image.elf"
    [ "${image#one/}" = "$image" ] || elf="$tree-one/${image#one/}.elf"
    timeout 300 qemu-system-riscv32 -M virt -nographic -bios none -semihosting-config enable=on,target=native \
      -kernel "$elf" </dev/null >"$out/$image.txt" 2>&1 || status=$?
    if [ "$status" -ne 0 ]; then
      echo "FAIL: rv32 $image ended with status $status:"
      grep -v '^call ' "$out/$image.txt" | tail -20
      failures=$((failures + 1))
    fi
  done

  # The compared lines: every call, the tables line, the source hashes and the count.
  local calls
  calls="$(grep -c '^call ' "$out/host.txt" || true)"
  if [ "$calls" -gt 0 ] && diff <(grep -v '^info ' "$out/host.txt") <(grep -v '^info ' "$out/fx_hashes.txt") >"$out/rv32.diff"; then
    echo "rv32: $calls calls, every hash equal to the host's (scalar path)"
  else
    echo "FAIL: rv32: hashes differ from the host's ($(grep -c '^>' "$out/rv32.diff" || true) lines), first:"
    head -6 "$out/rv32.diff"
    failures=$((failures + 1))
  fi
  if riscv64-unknown-elf-nm "$tree/fx_minimal.elf" | grep -qwE 'malloc|free|sbrk'; then
    echo "FAIL: rv32: the minimal program links the heap"
    failures=$((failures + 1))
  fi
  sed "s/^/rv32: /" "$out/fx_minimal.txt"
  sed "s/^/rv32: every mode through fx_blit: /" "$out/fx_c_modes.txt"
  sed "s/^/rv32: one-mode library: /" "$out/one/fx_c_modes.txt"
  if ! grep -q 'not built 0*[1-9a-f]' "$out/one/fx_c_modes.txt"; then
    echo "FAIL: rv32: the one-mode library did not refuse the other modes as not built"
    failures=$((failures + 1))
  fi
  scripts/footprint.sh footprint-riscv "rv32:$tree:$tree-one:$out/fx_hashes.txt:$out/fx_c_modes.txt" ||
    failures=$((failures + 1))

  echo "-- rv32: library (liblumorafx.a, every object before the link drops what is unused)"
  riscv64-unknown-elf-size -A "$tree/lumora/fx/liblumorafx.a" |
    awk '/^\.text/ {t += $2} /^\.s?rodata/ {r += $2} /^\.s?data/ {d += $2} /^\.s?bss/ {b += $2}
         END {printf "code %d, read-only data %d (flash %d); data %d, bss %d\n", t, r, t + r, d, b}'
  for image in fx_minimal fx_hashes; do
    echo "-- rv32: $image.elf"
    awk -f embedded/cortex-m/map_sizes.awk "$tree/$image.map"
  done
  grep '^info ' "$out/fx_hashes.txt" | sed "s/^info /rv32: /"
}

# ctest on a configured tree; fails on any failed test, and on any skipped test whose name does not
# start with $3 (empty: none may be skipped). $4, if set: the QEMU_CPU of the run.
# Prints "<label>: N% tests passed, ..., S skipped".
run_suite() { # build tree, label, prefix of the tests that must be skipped, QEMU_CPU
  local dir="$1" label="$2" skip="${3:-}" cpu="${4:-}" log status=0
  log="$dir/ctest-${label//[^a-z0-9]/-}.log"
  if [ -n "$cpu" ]; then
    QEMU_CPU="$cpu" ctest --test-dir "$dir" -j"$jobs" --output-on-failure >"$log" 2>&1 || status=$?
  else
    ctest --test-dir "$dir" -j"$jobs" --output-on-failure >"$log" 2>&1 || status=$?
  fi
  if [ "$status" -ne 0 ]; then
    grep -vE '^ *Start |Passed +[0-9.]+ sec$' "$log"
    echo "FAIL: $label (whole log: $log)"
    return 1
  fi
  local skipped wrong
  skipped="$(grep -cE 'Skipped +[0-9.]+ sec' "$log" || true)"
  echo "$label: $(grep -E 'tests passed' "$log"), $skipped skipped"
  if [ -z "$skip" ]; then
    [ "$skipped" -eq 0 ] || { echo "FAIL: $label: tests were skipped"; return 1; }
  else
    wrong="$(grep -E 'Skipped +[0-9.]+ sec' "$log" | grep -vcE "Test +#[0-9]+: $skip\." || true)"
    [ "$wrong" -eq 0 ] || { echo "FAIL: $label: $wrong tests skipped that are not $skip.*"; return 1; }
    [ "$(ctest --test-dir "$dir" -N | grep -cE "Test +#[0-9]+: $skip\." || true)" -eq "$skipped" ] ||
      { echo "FAIL: $label: not every $skip.* test was skipped"; return 1; }
  fi
}

rv64() {
  local dir=build/riscv64 # the preset's binaryDir
  mkdir -p "$dir"
  cmake --preset riscv64 -G Ninja >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
  cmake --build --preset riscv64 -j"$jobs" >"$dir/build.log" 2>&1 || { cat "$dir/build.log"; return 1; }
  echo "test-riscv: rv64 built (riscv64-linux-gnu-g++ $(riscv64-linux-gnu-g++ -dumpfullversion), RV64GC)"
  run_suite "$dir" rv64
}

rv64_clang() {
  local dir=build/riscv64-clang object vector tests
  mkdir -p "$dir"
  cmake --preset riscv64-clang -G Ninja >"$dir/configure.log" 2>&1 || { cat "$dir/configure.log"; return 1; }
  cmake --build --preset riscv64-clang -j"$jobs" >"$dir/build.log" 2>&1 || { cat "$dir/build.log"; return 1; }
  echo "test-riscv: rv64-clang built (clang $(clang -dumpversion))"
  # The rest of the library runs on processors without the extension.
  while IFS= read -r object; do
    vector="$(riscv64-linux-gnu-objdump -d "$object" | grep -cE '[[:space:]]vset(i)?vli?[[:space:]]' || true)"
    [ "$vector" -eq 0 ] || { echo "FAIL: rv64-clang: $object holds vector instructions"; return 1; }
  done < <(find "$dir/fx" -name '*.o' ! -path '*lumora_fx_rvv.dir/*')
  # (The list whole, then the search: grep -q would stop ctest with SIGPIPE, a failure under pipefail.)
  tests="$(ctest --test-dir "$dir" -N)"
  if grep -qE 'Test +#[0-9]+: rvv\.' <<<"$tests"; then
    run_suite "$dir" rv64-clang-vlen128 "" rv64,v=true,vlen=128,vext_spec=v1.0 || return 1
    run_suite "$dir" rv64-clang-vlen256 "" rv64,v=true,vlen=256,vext_spec=v1.0 || return 1
    run_suite "$dir" rv64-clang-without-rvv rvv rv64,v=false
  else
    run_suite "$dir" rv64-clang
  fi
}

# (A part runs as the left side of ||, where set -e does not stop it: every step returns on failure.)

for part in "${parts[@]}"; do
  start=$SECONDS
  case "$part" in
    rv32 | rv64 | rv64-clang) "${part//-/_}" || failures=$((failures + 1)) ;;
    *) echo "test-riscv: unknown part '$part' (rv32, rv64, rv64-clang)" >&2; exit 2 ;;
  esac
  echo "test-riscv: $part took $((SECONDS - start)) s"
done

if [ "$failures" -ne 0 ]; then
  echo "test-riscv: $failures failure(s)"
  exit 1
fi
echo "test-riscv: passed"
