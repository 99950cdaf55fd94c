#!/usr/bin/env bash
# Installs the library from a build tree into a scratch prefix, then builds and runs the programs
# of examples/ against the installed package from scratch folders: the CMake consumer (classic
# interface and view blit, through find_package, at C++17), the view program with pkg-config at
# -std=c++17, and the C program (C99 with every warning an error) three ways: with exactly the
# command README.md gives, with plain make, and as a CMake project of C alone. Every public header
# must compile alone at C++17, the C header as C99 too. Then builds the library once more as a shared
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

# The C link command of README.md: the one line of its sh block that starts with "cc ".
readme_cc="$(awk '/^```sh$/ {on=1; next} /^```$/ {on=0} on && /^cc /' README.md)"
[ "$(wc -l <<< "$readme_cc")" -eq 1 ] && [ -n "$readme_cc" ] ||
  { echo "README.md: want one 'cc ...' line in its sh blocks, found: $readme_cc" >&2; exit 1; }

# The programs of examples/ against the install at $1 ("static" or "shared" names the run).
consumers() {
  local prefix="$1" kind="$2" dir="$scratch/$2"
  local -x PKG_CONFIG_PATH="$prefix/lib/pkgconfig"
  cp -r examples/consumer "$dir-consumer"
  cmake -S "$dir-consumer" -B "$dir-consumer/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
  cmake --build "$dir-consumer/build" > /dev/null
  expect "consumer ($kind)" "$("$dir-consumer/build/consumer")"
  expect "consumer_view ($kind)" "$("$dir-consumer/build/consumer_view")"
  (cd "$dir-consumer" && c++ -std=c++17 -Wall -Wextra -pedantic -Werror view.cpp $(pkg-config --cflags --libs lumorafx) -o view17)
  expect "view.cpp at -std=c++17 through pkg-config ($kind)" "$(LD_LIBRARY_PATH="$prefix/lib" "$dir-consumer/view17")"

  cp -r examples/c "$dir-c"
  echo "$kind: $readme_cc"
  (cd "$dir-c" && eval "$readme_cc")
  expect "README's cc line ($kind)" "$(LD_LIBRARY_PATH="$prefix/lib" "$dir-c/a.out")"
  make -s -C "$dir-c" > /dev/null
  expect "c_example, plain make ($kind)" "$(LD_LIBRARY_PATH="$prefix/lib" "$dir-c/c_example")"
  cmake -S "$dir-c" -B "$dir-c/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > /dev/null
  cmake --build "$dir-c/build" > /dev/null
  expect "c_example, CMake project of C alone ($kind)" "$(LD_LIBRARY_PATH="$prefix/lib" "$dir-c/build/c_example")"
}

# Every installed public header alone at C++17 with every warning an error; the C one as C99.
headers() {
  local include="$1/include" h
  for h in "$include"/fx/*.h; do
    echo "#include <fx/${h##*/}>" | c++ -std=c++17 -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror \
      -fsyntax-only -x c++ -I"$include" - || { echo "${h##*/} does not compile as C++17" >&2; exit 1; }
  done
  echo "#include <fx/fx_c.h>" | cc -std=c99 -Wall -Wextra -pedantic -Werror -fsyntax-only -x c -I"$include" - ||
    { echo "fx_c.h does not compile as C99" >&2; exit 1; }
  echo "headers: each of $(ls "$include"/fx/*.h | wc -l) alone at C++17, fx_c.h at C99"
}

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
headers "$scratch/prefix"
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
needed="$(readelf -d "$lib" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p' | tr '\n' ' ')"
if grep -qE 'libstdc\+\+|libc\+\+|libgcc_s' <<< "$needed"; then
  echo "shared library needs a C++ runtime: $needed" >&2; exit 1
fi
echo "shared library: $soname, $(wc -l <<< "$exports") exported symbols, needs $needed"
consumers "$scratch/shared" shared
echo "package check: $passed passed, 0 failed"
