#!/usr/bin/env bash
# Installs the library from a build tree into a scratch prefix, then builds and runs the programs
# of examples/ against the installed package from scratch folders: the CMake consumer (classic
# interface and view blit, through find_package) and the C program (C99 with every warning an
# error, a plain Makefile, through pkg-config). Then builds the library once more as a shared
# library, checks its version and that it exports only the public interface, and builds and runs
# the same programs against that install. The examples shown in README.md and docs/library.md
# must be the programs' sources, word for word.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
want="corner 0000, centre 7BEF"
passed=0

# The first block of the given language in a page must be that example's source, word for word.
same_as_example() { # page, language, source
  awk -v open="\`\`\`$2" '$0 == open {on=1; next} /^```$/ {if (on) exit} on' "$1" > "$scratch/page_example"
  diff -u "$3" "$scratch/page_example" || { echo "$1: its $2 example differs from $3" >&2; exit 1; }
}
same_as_example README.md c examples/c/main.c
same_as_example README.md cpp examples/consumer/view.cpp
same_as_example docs/library.md cpp examples/consumer/main.cpp

expect() { # name, output
  echo "$1: $2"
  [ "$2" = "$want" ] || { echo "unexpected output of $1" >&2; exit 1; }
  passed=$((passed + 1))
}

# The programs of examples/ against the install at $1 ("static" or "shared" names the run).
consumers() {
  local prefix="$1" kind="$2" dir="$scratch/$2"
  cp -r examples/consumer "$dir-consumer"
  cmake -S "$dir-consumer" -B "$dir-consumer/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
  cmake --build "$dir-consumer/build" > /dev/null
  expect "consumer ($kind)" "$("$dir-consumer/build/consumer")"
  expect "consumer_view ($kind)" "$("$dir-consumer/build/consumer_view")"

  cp -r examples/c "$dir-c"
  local static=""
  [ "$kind" = static ] && static=1
  PKG_CONFIG_PATH="$prefix/lib/pkgconfig" make -s -C "$dir-c" STATIC="$static" > /dev/null
  expect "c_example ($kind)" "$(LD_LIBRARY_PATH="$prefix/lib" "$dir-c/c_example")"
}

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
consumers "$scratch/prefix" static

# The shared library: the library alone, no suite.
cmake -S . -B "$scratch/shared-build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
  -DLUMORA_FX_ONLY=ON -DLUMORA_TESTS=OFF > /dev/null
cmake --build "$scratch/shared-build" > /dev/null
cmake --install "$scratch/shared-build" --prefix "$scratch/shared" > /dev/null
version="$(sed -n 's/^project(LumoraFX VERSION \([0-9]*\)\.\([0-9]*\)\..*/\1.\2/p' CMakeLists.txt)"
lib="$scratch/shared/lib/liblumorafx.so"
soname="$(readelf -d "$lib" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')"
[ "$soname" = "liblumorafx.so.$version" ] || { echo "shared library SONAME '$soname', want liblumorafx.so.$version" >&2; exit 1; }
# Exported: the public interface (C names fx_..., C++ names in fx::) and nothing of the library's
# inside (its pixel loops, tables, rotation, mode-table kinds); the C++ runtime's own template
# code that the public headers use may come along.
exports="$(nm -D --defined-only -C "$lib" | awk '{ $1 = ""; $2 = ""; sub(/^  /, ""); print }')"
for name in DDFxBlt DDFxInit fxState 'fx::FxBlt(' fx::FxResultName fx::MemorySurface::Wrap fx_blit fx_context_place; do
  grep -qF "$name" <<< "$exports" || { echo "shared library does not export $name" >&2; exit 1; }
done
internal="$(grep -E 'fx::(scalar|sse2|avx2|avx512|neon)::|FxActiveBodies|FxRotate|kFxBlendLut|kFxSinTable|fx::\(anonymous' <<< "$exports" || true)"
[ -z "$internal" ] || { echo "shared library exports internal symbols:" >&2; echo "$internal" >&2; exit 1; }
others="$(grep -vE '^(fx::|fx_|typeinfo (name )?for fx::|vtable for fx::|std::|_init$|_fini$)' <<< "$exports" || true)"
[ -z "$others" ] || { echo "shared library exports symbols outside its interface:" >&2; echo "$others" >&2; exit 1; }
echo "shared library: $soname, $(wc -l <<< "$exports") exported symbols"
consumers "$scratch/shared" shared
echo "package check: $passed passed, 0 failed"
