#!/usr/bin/env bash
# Runs the library's suite on every pixel-loop path (scalar, SSE2, AVX2, AVX-512; a path the
# processor lacks is skipped), the copy benchmark's and the picture loader's suites under
# MemorySanitizer with origins (preset msan). Any read of uninitialised memory fails the run, with
# the place the memory came from.
#
# MemorySanitizer needs every C++ function the tests run instrumented, the C++ library included, so
# the script first builds libc++ / libc++abi with -DLLVM_USE_SANITIZER=MemoryWithOrigins from
# Debian's own LLVM source (llvm-toolchain-14 through apt-get source, the same version as the
# installed clang; a deb-src entry is added when the machine has none), about a minute. It goes to
# a per-user cache, ${XDG_CACHE_HOME:-~/.cache}/lumora/msan-libcxx (LUMORA_MSAN_LIBCXX overrides),
# outside the source and build trees, so removing build/ or using another checkout does not
# rebuild it; it is rebuilt only when clang's version changes. Where the source package cannot be
# fetched the run is skipped with one message line and exit code 0.
set -euo pipefail
cd "$(dirname "$0")/.."

# The project's packages, then what this run needs beyond them: dpkg-dev (apt-get source unpacks
# with dpkg-source), the GoogleTest sources, llvm-14 (llvm-symbolizer, for the reports' lines).
scripts/setup.sh
source scripts/lib/packages.sh
source scripts/lib/deb_src.sh
install_missing dpkg-dev googletest llvm-14 xz-utils
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"

cache="${LUMORA_MSAN_LIBCXX:-${XDG_CACHE_HOME:-$HOME/.cache}/lumora/msan-libcxx}"
clang_version="$(dpkg-query -W -f='${Version}' clang-14)"
stamp="llvm-toolchain-14 $clang_version, LLVM_USE_SANITIZER=MemoryWithOrigins, libcxx;libcxxabi"

skip() {
  echo "msan: skipped: $*"
  exit 0
}

# Builds the instrumented libc++ / libc++abi (shared libraries and headers) into "$cache", in a
# scratch folder removed on exit. The new copy is installed beside the old one and moved into place
# only when complete.
work=""
trap '[ -z "$work" ] || rm -rf "$work"' EXIT
build_libcxx() {
  work="$(mktemp -d "${TMPDIR:-/tmp}/lumora_msan_libcxx.XXXXXX")"
  ensure_deb_src llvm-toolchain-14 msan ||
    skip "no deb-src index for llvm-toolchain-14 could be set up or fetched; Debian's LLVM source is needed to build the instrumented libc++"
  # The source of the installed clang; the newest llvm-toolchain-14 when that version is gone.
  if ! (cd "$work" && apt-get source -qq --download-only "llvm-toolchain-14=$clang_version" > apt-source.log 2>&1) &&
     ! (cd "$work" && apt-get source -qq --download-only llvm-toolchain-14 > apt-source.log 2>&1); then
    skip "apt-get source llvm-toolchain-14 failed ($(grep -m1 '^E:' "$work/apt-source.log" || echo 'no message'))"
  fi
  local dsc=("$work"/*.dsc)
  echo "msan: building libc++ / libc++abi for MemorySanitizer from ${dsc[0]##*/} into $cache"
  (cd "$work" && dpkg-source -x ./*.dsc src > dpkg-source.log 2>&1) || { cat "$work/dpkg-source.log" >&2; exit 1; }
  rm -rf "$cache.new"
  nice -n 10 cmake -S "$work/src/runtimes" -B "$work/build" -G Ninja -Wno-dev \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLLVM_ENABLE_RUNTIMES="libcxx;libcxxabi" -DLLVM_USE_SANITIZER=MemoryWithOrigins \
    -DLIBCXX_ENABLE_STATIC=OFF -DLIBCXXABI_ENABLE_STATIC=OFF -DLIBCXX_ENABLE_EXPERIMENTAL_LIBRARY=OFF \
    -DLIBCXX_INCLUDE_TESTS=OFF -DLIBCXXABI_INCLUDE_TESTS=OFF -DLIBCXX_INCLUDE_BENCHMARKS=OFF \
    -DCMAKE_INSTALL_PREFIX="$cache.new" > "$work/configure.log" 2>&1 || { tail -n 30 "$work/configure.log" >&2; exit 1; }
  nice -n 10 ninja -C "$work/build" install-cxx install-cxxabi > "$work/build.log" 2>&1 ||
    { tail -n 30 "$work/build.log" >&2; exit 1; }
  echo "$stamp" > "$cache.new/lumora-msan-libcxx.stamp"
  rm -rf "$cache"
  mv "$cache.new" "$cache"
}

mkdir -p "$(dirname "$cache")"
# One run at a time builds or reads the cached library.
exec 9> "$cache.lock"
flock 9
if [ "$(cat "$cache/lumora-msan-libcxx.stamp" 2>/dev/null)" = "$stamp" ]; then
  echo "msan: instrumented libc++ from $cache"
else
  build_libcxx
fi

cmake --preset msan -G Ninja -DLUMORA_MSAN_LIBCXX="$cache" > /dev/null
nice -n 10 cmake --build --preset msan -j"$(nproc)" --target fx_tests bench_tests demo_bitmap_tests

# exitcode 66: a report is a failure, distinct from MemorySanitizer's default 77, the usual code of
# a skipped test.
export MSAN_OPTIONS="exitcode=66 ${MSAN_OPTIONS:-}"
# Every test of the three suites: what is not built here registers as *_NOT_BUILT, the rest are
# programs and scripts of other suites.
exclude='(_NOT_BUILT|^demo_end_to_end|^demo_end_to_end_file_size_limit|^sdl_example_frame|^sdl_example_frame_pixels|^tilemap_example|^perf_modes_smoke|^docs_mode_table|^demo_no_display|^fuzz_blt_corpus|^fuzz_bmp_corpus|^package_consumer|^perf_smoke)$'
log="build/msan/msan-tests.log"
ctest --preset msan -N -V -E "$exclude" > build/msan/msan-tests.list
if ! ctest --preset msan -E "$exclude" > "$log" 2>&1; then
  grep -vE '^ *Start |Passed +[0-9.]+ sec$' "$log" >&2
  echo "msan: FAILED (whole log: $log)" >&2
  exit 1
fi
# Tests per program and pixel-loop path, in registration order ("fx_tests" alone: the suites
# registered once, on the path the library picks).
awk 'NR == FNR {
       if ($2 == "Test" && $3 == "command:") {
         n = $1; sub(/:$/, "", n); prog = $4; gsub(/"/, "", prog); sub(/.*\//, "", prog)
         if (match($0, /--fx-path=[a-z0-9]+/)) prog = prog " " substr($0, RSTART, RLENGTH)
         group[n] = prog
         if (!(prog in seen)) { seen[prog] = 1; order[++groups] = prog }
       }
       next
     }
     match($0, /Test +#[0-9]+:/) {
       n = substr($0, RSTART, RLENGTH); gsub(/[^0-9]/, "", n)
       count[group[n], ($0 ~ /Skipped +[0-9.]+ sec/) ? "skipped" : "passed"]++
     }
     END {
       for (i = 1; i <= groups; i++) {
         g = order[i]
         printf "msan: %-28s %4d passed", g, count[g, "passed"]
         if (count[g, "skipped"]) printf ", %d skipped (path not on this processor)", count[g, "skipped"]
         printf "\n"
       }
     }' build/msan/msan-tests.list "$log"
echo "msan: $(grep -E 'tests passed' "$log")"
