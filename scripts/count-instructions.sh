#!/usr/bin/env bash
# Counts the instructions of one 64 × 64 call of every drawing mode number (565 set-up, scalar
# path; embedded/cortex-m/fx_counts.cpp) on the Cortex-M4F image (QEMU's mps2-an386) and the
# RV32IMC image (virt), and of the plain per-pixel loops beside them, and prints a table: per call
# and per pixel (the call's count over 4,096 pixels, set-up included).
#
# The counter is a TCG plugin (embedded/qemu-plugin/insn_marks.c) built against qemu-plugin.h from
# Debian's qemu source: Debian has no package with the header, so the first run adds a deb-src
# entry where the machine has none (as scripts/msan.sh does), downloads the source package of the
# installed qemu and keeps the header in ~/.cache/lumora/qemu-plugin/<version>/. Counts are
# instructions, not cycles, and they are exact and the same on every run: they move only with the
# code (the compiler, the flags, the layout).
#
# Usage: scripts/count-instructions.sh   (build trees build/cortexm-m4, build/riscv32, build/qemu-plugin)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/lib/packages.sh
source scripts/lib/deb_src.sh
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

packages=(build-essential cmake ninja-build pkg-config libglib2.0-dev xz-utils
          gcc-arm-none-eabi libnewlib-arm-none-eabi libstdc++-arm-none-eabi-newlib qemu-system-arm
          gcc-riscv64-unknown-elf picolibc-riscv64-unknown-elf libc++-14-dev qemu-system-misc)
install_missing "${packages[@]}"
jobs="$(nproc)"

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

configure() { # source, build tree, toolchain file
  cmake -S "$1" -B "$2" -G Ninja -DLUMORA_WERROR=ON --toolchain "$PWD/$3" >"$2.configure.log" 2>&1 ||
    { cat "$2.configure.log" >&2; exit 1; }
  cmake --build "$2" -j "$jobs" --target fx_counts >"$2.build.log" 2>&1 || { cat "$2.build.log" >&2; exit 1; }
}
configure embedded/cortex-m build/cortexm-m4 cmake/toolchain-cortex-m4.cmake
configure embedded/riscv32 build/riscv32 cmake/toolchain-riscv32imc.cmake

# One image under QEMU with the counter: "<pair> <what> <mode> <instructions> <name>" per pair, the
# calibration pair's count (the mark's own instructions) taken off every other.
count() { # label, nm, image, qemu command and arguments
  local label="$1" nm="$2" image="$3" mark out=build/qemu-plugin
  shift 3
  mark="0x$("$nm" "$image" | awk '$3 == "FxCountMark" { print $1 }')"
  [ "$mark" != 0x ] || { echo "count-instructions: no FxCountMark in $image" >&2; exit 1; }
  "$@" -nographic -semihosting-config enable=on,target=native -plugin "$plugin,mark=$mark" \
    -d plugin -D "$out/$label.marks" -kernel "$image" </dev/null >"$out/$label.txt" 2>&1 ||
    { echo "count-instructions: $image ended with $?:" >&2; cat "$out/$label.txt" >&2; exit 1; }
  awk 'FNR == NR { if ($1 == "mark") at[$2] = $3; if ($1 == "marks" && $4 != 0) lost = 1; next }
       $1 == "count" {
         pair = $2; n = at[2 * pair + 1] - at[2 * pair]
         if (pair == 0) own = n
         name = $5; for (i = 6; i <= NF; ++i) name = name " " $i
         if (pair > 0) print pair, $3, $4, n - own, name
       }
       END { if (lost) exit 1 }' "$out/$label.marks" "$out/$label.txt" >"$out/$label.counts" ||
    { echo "count-instructions: $label: more marks than the plugin keeps" >&2; exit 1; }
  [ -s "$out/$label.counts" ] || { echo "count-instructions: $label: nothing counted" >&2; exit 1; }
}
count m4 arm-none-eabi-nm build/cortexm-m4/fx_counts.elf qemu-system-arm -M mps2-an386
count rv32 riscv64-unknown-elf-nm build/riscv32/fx_counts.elf qemu-system-riscv32 -M virt -bios none

echo "Instructions of one 64 x 64 call (4,096 pixels), 565 set-up, scalar path; per pixel = per call / 4,096"
echo "(arm-none-eabi-gcc $(arm-none-eabi-gcc -dumpversion) -Os for the Cortex-M4F, riscv64-unknown-elf-gcc $(riscv64-unknown-elf-gcc -dumpversion) -Os for RV32IMC)"
echo
awk -F' ' 'FNR == NR { m4[$1] = $4; next }
  FNR == 1 {
    printf "| %-14s | %-50s | %12s | %9s | %13s | %9s |\n", "mode", "name", "M4F per call", "per pixel", "RV32 per call", "per pixel"
    printf "| %-14s | %-50s | %12s | %9s | %13s | %9s |\n", "---", "---", "---:", "---:", "---:", "---:"
  }
  {
    name = $5; for (i = 6; i <= NF; ++i) name = name " " $i
    if ($2 == "plain") { shown = name; name = "plain C loop, pixel by pixel, channel by channel" } else shown = $3
    printf "| %-14s | %-50s | %12d | %9.1f | %13d | %9.1f |\n", shown, name, m4[$1], m4[$1] / 4096, $4, $4 / 4096
  }' build/qemu-plugin/m4.counts build/qemu-plugin/rv32.counts
