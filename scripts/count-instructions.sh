#!/usr/bin/env bash
# Counts the instructions of one 64 × 64 call of every drawing mode number (565 set-up, scalar
# path; embedded/cortex-m/fx_counts.cpp) on the Cortex-M0+, M4F and M55 images (QEMU's mps2-an386
# and mps3-an547) and the RV32IMC image (virt), and of the plain per-pixel loops beside them, and
# prints a table of instructions per pixel (the call's count, set-up included, over 4,096 pixels).
#
# The counter is a TCG plugin (embedded/qemu-plugin/insn_marks.c) built against qemu-plugin.h from
# Debian's qemu source: Debian has no package with the header, so the first run adds a deb-src
# entry where the machine has none (as scripts/msan.sh does), downloads the source package of the
# installed qemu and keeps the header in ~/.cache/lumora/qemu-plugin/<version>/. Counts are
# instructions, not cycles, and they are exact and the same on every run: they move only with the
# code (the compiler, the flags, the layout).
#
# Usage: scripts/count-instructions.sh   (build trees build/cortexm-m0plus, -m4, -m55, build/riscv32,
#        build/qemu-plugin)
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

# The targets: label, build tree, toolchain file, nm, QEMU board. The M0+ image runs on the
# mps2-an386 board's M4, which executes its ARMv6-M code as an M0+ would.
targets=(
  "m0plus build/cortexm-m0plus cmake/toolchain-cortex-m0plus.cmake arm-none-eabi-nm qemu-system-arm -M mps2-an386"
  "m4 build/cortexm-m4 cmake/toolchain-cortex-m4.cmake arm-none-eabi-nm qemu-system-arm -M mps2-an386"
  "m55 build/cortexm-m55 cmake/toolchain-cortex-m55.cmake arm-none-eabi-nm qemu-system-arm -M mps3-an547"
  "rv32 build/riscv32 cmake/toolchain-riscv32imc.cmake riscv64-unknown-elf-nm qemu-system-riscv32 -M virt -bios none"
)
files=()
for t in "${targets[@]}"; do
  read -r -a f <<<"$t"
  case "${f[0]}" in rv32) src=embedded/riscv32 ;; *) src=embedded/cortex-m ;; esac
  configure "$src" "${f[1]}" "${f[2]}"
  count "${f[0]}" "${f[3]}" "${f[1]}/fx_counts.elf" "${f[@]:4}"
  files+=("build/qemu-plugin/${f[0]}.counts")
done

echo "Instructions per pixel of one 64 x 64 call (the call's instructions, set-up included, over 4,096 pixels);"
echo "565 set-up, scalar path; -Os: arm-none-eabi-gcc $(arm-none-eabi-gcc -dumpversion), riscv64-unknown-elf-gcc $(riscv64-unknown-elf-gcc -dumpversion)."
echo "Per call: build/qemu-plugin/<target>.counts"
echo
awk 'FNR == 1 { ++file }
  { count[file, FNR] = $4; pairs = FNR
    name = $5; for (i = 6; i <= NF; ++i) name = name " " $i
    if ($2 == "plain") row[FNR] = sprintf("%-14s | %-50s", name, "plain C loop, pixel by pixel, channel by channel")
    else row[FNR] = sprintf("%-14s | %-50s", $3, name) }
  END {
    printf "| %-14s | %-50s | %6s | %6s | %6s | %6s |\n", "mode", "name", "M0+", "M4F", "M55", "RV32"
    printf "| %-14s | %-50s | %6s | %6s | %6s | %6s |\n", "---", "---", "---:", "---:", "---:", "---:"
    for (p = 1; p <= pairs; ++p) {
      line = "| " row[p] " |"
      for (f = 1; f <= file; ++f) line = line sprintf(" %6.2f |", count[f, p] / 4096)
      print line
    }
  }' "${files[@]}"
