#!/usr/bin/env bash
# Builds the fuzz preset and runs each fuzzer for a bounded time (default 60 s each) on a copy of
# its committed corpus, in a scratch folder outside the repository. Fails on any crash, sanitizer
# report, leak, timeout or out-of-memory; the input that caused it is kept in the scratch folder
# (its path is printed) to be committed into tests/fuzz/corpus/<name>/ once the bug is fixed.
#   scripts/fuzz.sh [seconds]      FUZZ_WORKERS (default 2, at most 4) processes per fuzzer
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
workers="${FUZZ_WORKERS:-2}"
[ "$workers" -gt 4 ] && workers=4
cmake --preset fuzz -G Ninja
cmake --build --preset fuzz -j8 --target fuzz_blt fuzz_bmp
scratch="$(mktemp -d "${TMPDIR:-/tmp}/lumora_fuzz.XXXXXX")"
status=0
for name in blt bmp; do
  work="$scratch/$name"
  mkdir -p "$work/corpus" "$work/artifacts"
  cp tests/fuzz/corpus/"$name"/* "$work/corpus/"
  echo "fuzz_$name: ${seconds} s, $workers workers, corpus copy in $work"
  if ! (cd "$work" && TMPDIR="$work" "$OLDPWD/build/fuzz/tests/fuzz/fuzz_$name" -fork="$workers" -max_total_time="$seconds" \
          -timeout=10 -rss_limit_mb=2048 -artifact_prefix=artifacts/ corpus > log.txt 2>&1); then
    status=1
  fi
  grep -E '^#[0-9]+' "$work/log.txt" | tail -n 1 || true
  if [ -n "$(ls -A "$work/artifacts")" ] || [ "$status" -ne 0 ]; then
    echo "fuzz_$name FAILED; log: $work/log.txt, inputs: $work/artifacts/" >&2
    grep -E -A20 'ERROR|fuzz_(blt|bmp):' "$work/log.txt" | head -n 40 >&2 || true
    status=1
  fi
done
if [ "$status" -eq 0 ]; then
  rm -rf "$scratch"
  echo "fuzzers: no crash"
fi
exit "$status"
