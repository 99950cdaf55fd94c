#!/usr/bin/env bash
# Counts the instructions of one 64 × 64 call of every drawing mode number (565 set-up, every path
# the target has; embedded/cortex-m/fx_counts.cpp) on the bare-metal Cortex-M0+, M4F and M55 images
# (QEMU's mps2-an386 and mps3-an547) and the RV32IMC image (virt), and on RV64, AArch64 and x86-64
# Linux under qemu-user, and of the plain per-pixel loops beside them, and prints a table of
# instructions per pixel (the call's count, set-up included, over 4,096 pixels).
#
# The counter is a TCG plugin (embedded/qemu-plugin/insn_marks.c) built against qemu-plugin.h from
# Debian's qemu source: Debian has no package with the header, so the first run adds a deb-src
# entry where the machine has none (as scripts/msan.sh does), downloads the source package of the
# installed qemu and keeps the header in ~/.cache/lumora/qemu-plugin/<version>/. Counts are
# instructions, not cycles, and they are exact and the same on every run: they move only with the
# code (the compiler, the flags, the layout).
#
# The table of every target is kept in docs/embedded.md between markers (scripts/lib/doc_figures.sh):
# the script fails when the page differs from what it counted, DOC_FIGURES=write rewrites the page.
#
# Usage: scripts/count-instructions.sh [target]...   (targets M0+ M4F M55 RV32 RV64 A64 x86-64, all
#        by default, and only then is the page compared; build trees build/cortexm-m0plus, -m4,
#        -m55, build/riscv32, build/counts-riscv64, -aarch64, -host, and build/qemu-plugin for the
#        plugin and the counts)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/deb_src.sh
# shellcheck disable=SC2034 # read by ensure_deb_src
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

packages=(build-essential cmake ninja-build pkg-config libglib2.0-dev xz-utils
          gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib qemu-system-arm
          gcc-riscv64-unknown-elf picolibc-riscv64-unknown-elf libc++-14-dev qemu-system-misc
          g++-aarch64-linux-gnu g++-riscv64-linux-gnu clang qemu-user)
install_missing "${packages[@]}"
jobs="${JOBS:-$(nproc)}" # JOBS: a shared machine's share

# qemu-plugin.h of the installed qemu's source (the newest qemu source where that version is gone).
version="$(dpkg-query -W -f='${Version}' qemu-system-arm)"
header_dir="${XDG_CACHE_HOME:-$HOME/.cache}/lumora/qemu-plugin/$version"
if [ ! -f "$header_dir/qemu-plugin.h" ]; then
  ensure_deb_src qemu count-instructions || { echo "count-instructions: no deb-src index for qemu could be set up" >&2; exit 1; }
  work="$(mktemp -d "${TMPDIR:-/tmp}/lumora_qemu_source.XXXXXX")"
  trap 'rm -rf "$work"' EXIT
  if ! (cd "$work" && apt-get source -qq --download-only "qemu=$version" >apt-source.log 2>&1) &&
     ! (cd "$work" && apt-get source -qq --download-only qemu >apt-source.log 2>&1); then
    echo "count-instructions: apt-get source qemu failed ($(grep -m1 '^E:' "$work/apt-source.log" || echo 'no message'))" >&2
    exit 1
  fi
  tar -xJf "$work"/qemu_*.orig.tar.xz -C "$work" --wildcards '*/include/qemu/qemu-plugin.h'
  mkdir -p "$header_dir"
  cp "$work"/*/include/qemu/qemu-plugin.h "$header_dir/"
fi
mkdir -p build/qemu-plugin
plugin=build/qemu-plugin/insn_marks.so
# shellcheck disable=SC2046 # pkg-config's flags are words
gcc -shared -fPIC -O2 -Wall -Wextra -Werror -I"$header_dir" $(pkg-config --cflags glib-2.0) \
  embedded/qemu-plugin/insn_marks.c -o "$plugin"

configure() { # source, build tree, toolchain file or "", build type
  local toolchain=()
  [ -z "$3" ] || toolchain=(--toolchain "$PWD/$3")
  cmake -S "$1" -B "$2" -G Ninja -DLUMORA_WERROR=ON -DCMAKE_BUILD_TYPE="$4" "${toolchain[@]}" >"$2.configure.log" 2>&1 ||
    { cat "$2.configure.log" >&2; exit 1; }
  cmake --build "$2" -j "$jobs" --target fx_counts >"$2.build.log" 2>&1 || { cat "$2.build.log" >&2; exit 1; }
}

# One program under QEMU with the counter: "<path> <what> <mode> <instructions> <name>" per pair,
# the calibration pair's count (the mark's own instructions) taken off every other.
count() { # label, nm, program, qemu command and arguments (the program is their last)
  local label="$1" nm="$2" program="$3" mark out=build/qemu-plugin
  shift 3
  mark="0x$("$nm" "$program" | awk '$3 == "FxCountMark" { print $1 }')"
  [ "$mark" != 0x ] || { echo "count-instructions: no FxCountMark in $program" >&2; exit 1; }
  local command=("${@/@PLUGIN@/$plugin,mark=$mark}")
  "${command[0]}" -d plugin -D "$out/$label.marks" "${command[@]:1}" "$program" </dev/null >"$out/$label.txt" 2>&1 ||
    { echo "count-instructions: $program ended with $?:" >&2; cat "$out/$label.txt" >&2; exit 1; }
  awk 'FNR == NR { if ($1 == "mark") at[$2] = $3; if ($1 == "marks" && $4 != 0) lost = 1; next }
       $1 == "count" {
         pair = $2; n = at[2 * pair + 1] - at[2 * pair]
         if (pair == 0) own = n
         name = $6; for (i = 7; i <= NF; ++i) name = name " " $i
         if (pair > 0) print $3, $4, $5, n - own, name
       }
       END { if (lost) exit 1 }' "$out/$label.marks" "$out/$label.txt" >"$out/$label.counts" ||
    { echo "count-instructions: $label: more marks than the plugin keeps" >&2; exit 1; }
  [ -s "$out/$label.counts" ] || { echo "count-instructions: $label: nothing counted" >&2; exit 1; }
}

# The targets: label, program's source, build tree, toolchain file (- for the host), build type,
# nm, QEMU's command (@PLUGIN@ stands for the plugin and its mark). The bare-metal images are
# built as they ship (-Os), the Linux programs as the library's presets build it (-O3). The M0+
# image runs on the mps2-an386 board's M4, which executes its ARMv6-M code as an M0+ would; the
# RV64 program is clang's (the compiler of the rvv path) on a processor with 128-bit vectors; the
# x86-64 program on QEMU's most capable processor, which has AVX2 but not AVX-512.
# shellcheck disable=SC2054 # the commas belong to QEMU's option values
semihosting=(-nographic -semihosting-config enable=on,target=native -plugin @PLUGIN@ -kernel)
targets=(
  "M0+|embedded/cortex-m|build/cortexm-m0plus|cmake/toolchain-cortex-m0plus.cmake|MinSizeRel|arm-none-eabi-nm|fx_counts.elf|qemu-system-arm -M mps2-an386 ${semihosting[*]}"
  "M4F|embedded/cortex-m|build/cortexm-m4|cmake/toolchain-cortex-m4.cmake|MinSizeRel|arm-none-eabi-nm|fx_counts.elf|qemu-system-arm -M mps2-an386 ${semihosting[*]}"
  "M55|embedded/cortex-m|build/cortexm-m55|cmake/toolchain-cortex-m55.cmake|MinSizeRel|arm-none-eabi-nm|fx_counts.elf|qemu-system-arm -M mps3-an547 ${semihosting[*]}"
  "RV32|embedded/riscv32|build/riscv32|cmake/toolchain-riscv32imc.cmake|MinSizeRel|riscv64-unknown-elf-nm|fx_counts.elf|qemu-system-riscv32 -M virt -bios none ${semihosting[*]}"
  "RV64|embedded/cortex-m|build/counts-riscv64|cmake/toolchain-riscv64-linux-gnu-clang.cmake|Release|riscv64-linux-gnu-nm|fx_counts|qemu-riscv64 -L /usr/riscv64-linux-gnu -cpu rv64,v=true,vlen=128,vext_spec=v1.0 -plugin @PLUGIN@"
  "A64|embedded/cortex-m|build/counts-aarch64|cmake/toolchain-aarch64-linux-gnu.cmake|Release|aarch64-linux-gnu-nm|fx_counts|qemu-aarch64 -L /usr/aarch64-linux-gnu -plugin @PLUGIN@"
  "x86-64|embedded/cortex-m|build/counts-host|-|Release|nm|fx_counts|qemu-x86_64 -cpu max -plugin @PLUGIN@"
)
files=()
for t in "${targets[@]}"; do
  IFS='|' read -r label src tree toolchain type nm program command <<<"$t"
  if [ $# -gt 0 ] && ! printf '%s\n' "$@" | grep -qxF "$label"; then continue; fi
  [ "$toolchain" != - ] || toolchain=""
  configure "$src" "$tree" "$toolchain" "$type"
  read -r -a command <<<"$command"
  count "$label" "$nm" "$tree/$program" "${command[@]}"
  files+=("build/qemu-plugin/$label.counts")
done

table=build/qemu-plugin/table.md
{
echo "Instructions per pixel of one 64 x 64 call (the call's instructions, set-up included, over 4,096"
echo "pixels), 565 set-up, every path built for the target; bare metal -Os (arm-none-eabi-gcc"
echo "$(arm-none-eabi-gcc -dumpversion), riscv64-unknown-elf-gcc $(riscv64-unknown-elf-gcc -dumpversion)), Linux -O3 (gcc $(gcc -dumpversion) and its cross compilers;"
echo "RV64: clang $(clang -dumpversion))."
echo
# Rows: the mode numbers, then the plain loops; columns: target and path (the plain loops under
# each target's scalar column).
awk 'FNR == 1 { label = FILENAME; sub(/.*\//, "", label); sub(/\.counts$/, "", label) }
  {
    path = $1 == "-" ? "scalar" : $1
    column = path == "scalar" ? label : label " " path
    # The scalar column of a target first, then its other paths in the order of the list.
    if (!(label in seen)) { seen[label] = 1; columns[++ncolumns] = label }
    if (!(column in seen)) { seen[column] = 1; columns[++ncolumns] = column }
    name = $5; for (i = 6; i <= NF; ++i) name = name " " $i
    if (name == "-" && $3 >= 100) name = "555 arithmetic of " int($3 / 10)
    key = $2 == "plain" ? "plain " name : $3
    if (!(key in rowname)) {
      order[++nrows] = key
      rowname[key] = $2 == "plain" ? sprintf("%-14s | %-48s", name, "plain C loop, pixel by pixel") : sprintf("%-14s | %-48s", $3, name)
    }
    value[key, column] = $4
  }
  END {
    head = sprintf("| %-14s | %-48s |", "mode", "name"); rule = sprintf("| %-14s | %-48s |", "---", "---")
    for (c = 1; c <= ncolumns; ++c) { head = head sprintf(" %11s |", columns[c]); rule = rule sprintf(" %11s |", "---:") }
    print head; print rule
    for (r = 1; r <= nrows; ++r) {
      line = "| " rowname[order[r]] " |"
      for (c = 1; c <= ncolumns; ++c)
        line = line (((order[r], columns[c]) in value) ? sprintf(" %11.2f |", value[order[r], columns[c]] / 4096) : sprintf(" %11s |", ""))
      print line
    }
  }' "${files[@]}"
} >"$table"
cat "$table"
echo "Per call: build/qemu-plugin/<target>.counts"

# docs/embedded.md holds the table between its markers (scripts/lib/doc_figures.sh): a page that
# disagrees fails; DOC_FIGURES=write scripts/count-instructions.sh rewrites it.
[ $# -eq 0 ] || exit 0 # some targets only: no page to compare
source scripts/lib/doc_figures.sh
doc_table docs/embedded.md instructions-per-pixel "$table"
[ "$doc_figure_failures" -eq 0 ] || exit 1
