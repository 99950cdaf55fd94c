#!/usr/bin/env bash
# Installs the library from a build tree into a scratch prefix, then builds and runs the consumer
# example against the installed package from a scratch folder. The README's example must be the
# consumer's source, word for word.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:-build/default}"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

awk '/^```cpp$/{on=1; next} /^```$/{if(on) exit} on' README.md > "$scratch/readme_example.cpp"
diff -u examples/consumer/main.cpp "$scratch/readme_example.cpp" ||
  { echo "README example differs from examples/consumer/main.cpp" >&2; exit 1; }

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
cp -r examples/consumer "$scratch/consumer"
cmake -S "$scratch/consumer" -B "$scratch/consumer/build" -G Ninja -DCMAKE_PREFIX_PATH="$scratch/prefix" > /dev/null
cmake --build "$scratch/consumer/build" > /dev/null
out="$("$scratch/consumer/build/consumer")"
echo "consumer: $out"
[ "$out" = "corner 0000, centre 7BEF" ] || { echo "unexpected consumer output" >&2; exit 1; }
echo "package check: 1 passed, 0 failed"
