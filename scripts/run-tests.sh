#!/bin/sh
# Installs what is missing, builds from scratch where nothing is built yet,
# and runs every test:
#   1. build/        the native build (programs, libraries, tests, benchmarks)
#   2. build-asan/   the same tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   3. build-tsan/   the SDK's tests under ThreadSanitizer
#   4. build-fuzz/   the libFuzzer targets, each for a bounded time (clang,
#                    AddressSanitizer + UndefinedBehaviorSanitizer), run
#                    beside stage 5's tests
#   5. build-win32/, build-win64/  the Windows launcher and SDK (both widths,
#                    ACE and ICU cross-built once into ~/.cache/cashvigil),
#                    their tests under Wine: the 64-bit ones here, the
#                    32-bit ones under 32-bit Wine in an emulated x86-64
#                    guest (scripts/test-win32-guest.sh; the guest is built
#                    once into ~/.cache/cashvigil by scripts/build-guest.sh)
# Each stage's time is printed when it ends, and all of them at the end (on
# failure too), so a slow run shows where its time went.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/cache.sh
run_start=$(date +%s)

stage_name=""
stage_start=0
times=""
stage_end() {
  if [ -n "$stage_name" ]; then
    t=$(( $(date +%s) - stage_start ))
    printf -- '---- %s: %d s\n' "$stage_name" "$t"
    times="$times$(printf '%6d s  %s' "$t" "$stage_name")
"
  fi
  stage_name=""
}
stage() {
  stage_end
  stage_name=$*
  stage_start=$(date +%s)
  printf '\n==== %s\n' "$*"
}

stage "installing what is missing"
scripts/install-deps.sh --windows --guest
jobs=$(nproc)

# Compiler cache: a second run on the same machine (a new clone included:
# paths are taken relative to the checkout) compiles only what changed.
use_ccache "$root"

# What is built once per machine into the cache starts first, beside the
# native builds and at a lower priority, so that it fills their idle time
# (test waits, downloads) rather than coming after them: the guest of the
# 32-bit tests (minutes: mostly downloads, unpacking and its Wine prefix
# boot), and ACE and ICU cross-built for both widths (five to fifteen
# minutes), followed by the two Windows builds of our own code, which need
# them. The stages that need them wait for them (and the cache's locks keep
# a second build of the same thing out). The script ends only after both,
# so nothing is left running.
mkdir -p build
background=""
nice -n 10 scripts/build-guest.sh >build/guest-build.log 2>&1 &
guest_build=$!
background="$guest_build"
( for triple in i686-w64-mingw32 x86_64-w64-mingw32; do
    nice -n 10 scripts/build-mingw-deps.sh "$triple" || exit 1
  done
  nice -n 10 scripts/test-windows.sh --build-only ) >build/windows-build.log 2>&1 &
deps_build=$!
background="$background $deps_build"
finish() {
  status=$?
  for pid in $background; do wait "$pid" 2>/dev/null || true; done
  stage_end
  printf '\n==== stage times (%s)\n%s%6d s  in all\n' \
    "$( [ "$status" -eq 0 ] && echo passed || echo "FAILED, exit code $status")" "$times" \
    $(( $(date +%s) - run_start ))
}
trap finish EXIT

# waits for a background build; on failure prints its log's tail (the stage
# after it tries again in the foreground, with its output in the log).
await() {
  pid=$1 what=$2 log=$3
  t0=$(date +%s)
  if wait "$pid"; then
    printf 'the %s is ready (waited %d s)\n' "$what" $(( $(date +%s) - t0 ))
  else
    printf 'the %s failed in the background; the end of %s:\n' "$what" "$log"
    tail -n 40 "$log" | cut -c1-400 | sed 's/^/  | /'
  fi
  background=$(printf '%s\n' $background | grep -vx "$pid" | tr '\n' ' ')
}

stage "native build and tests (build/)"
# Everything, set explicitly: scripts/run-sample.sh configures the same
# folder without tests, and CMake's cache would keep that.
cmake -S . -B build -DCASHVIGIL_WERROR=ON -DCASHVIGIL_BUILD_TESTS=ON -DCASHVIGIL_BUILD_BENCHMARKS=ON \
      -DCASHVIGIL_BUILD_LAUNCHER=ON -DCASHVIGIL_BUILD_SDK=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

stage "AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)"
cmake -S . -B build-asan -DCASHVIGIL_WERROR=ON -DCASHVIGIL_BUILD_TESTS=ON -DCASHVIGIL_BUILD_BENCHMARKS=OFF \
      -DCASHVIGIL_SANITIZER=address,undefined -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs"

if [ -f sdk/bridge/CMakeLists.txt ]; then
  stage "ThreadSanitizer, SDK (build-tsan/)"
  cmake -S . -B build-tsan -DCASHVIGIL_WERROR=ON -DCASHVIGIL_BUILD_TESTS=ON -DCASHVIGIL_BUILD_BENCHMARKS=OFF \
        -DCASHVIGIL_BUILD_LAUNCHER=OFF -DCASHVIGIL_SANITIZER=thread -DCMAKE_BUILD_TYPE=Debug
  cmake --build build-tsan -j "$jobs"
  ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$jobs"
fi

fuzz_seconds=${CASHVIGIL_FUZZ_SECONDS:-30}
stage "fuzz targets: the build (build-fuzz/)"
scripts/run-fuzzers.sh --build-only

# The fuzz targets run beside the Windows and guest tests, one at a time at
# the lowest priority: those tests leave a processor mostly idle (they wait
# on Wine and on the emulated guest), and a fuzzer's time is bounded by the
# clock, so there it costs the run nothing, where a stage of its own cost
# minutes. Run before them, it would take time from the Windows builds.
fuzz_run=""
start_fuzzers() {
  CASHVIGIL_FUZZ_JOBS=1 nice -n 19 scripts/run-fuzzers.sh "$fuzz_seconds" >build/fuzz.log 2>&1 &
  fuzz_run=$!
  background="$background $fuzz_run"
}

if [ -x scripts/test-windows.sh ]; then
  stage "ACE and ICU for Windows (built once into the cache), then the Windows builds"
  await "$deps_build" "cross-build of ACE and ICU and the Windows builds" build/windows-build.log
  start_fuzzers
  stage "Windows launcher and SDK under Wine (build-win32/, build-win64/)"
  scripts/test-windows.sh
  stage "the guest of the 32-bit tests (built once into the cache)"
  await "$guest_build" "guest" build/guest-build.log
  stage "the 32-bit product's tests under 32-bit Wine, in the emulated x86-64 guest (build-win32/)"
  scripts/test-win32-guest.sh
else
  start_fuzzers
fi

stage "fuzz targets, $fuzz_seconds s each, beside the stages above (build-fuzz/; log build/fuzz.log)"
fuzz_status=0
wait "$fuzz_run" || fuzz_status=$?
background=$(printf '%s\n' $background | grep -vx "$fuzz_run" | tr '\n' ' ')
if [ "$fuzz_status" -eq 0 ]; then
  sed -n '/^==== fuzzing/,$p' build/fuzz.log
else
  printf 'the fuzz targets failed (exit code %d); the end of build/fuzz.log:\n' "$fuzz_status"
  tail -n 60 build/fuzz.log
  exit 1
fi

# Other keys' builds in the cache (an older package version or script) are
# removed once this run's are known to work.
if [ -x scripts/test-windows.sh ]; then
  cache_prune "$(scripts/build-guest.sh 2>/dev/null | tail -n 1)"
  # ACE and ICU: one key per width (each compiler's version is in it).
  deps32=$(dirname "$(scripts/build-mingw-deps.sh i686-w64-mingw32 2>/dev/null | tail -n 1)")
  deps64=$(dirname "$(scripts/build-mingw-deps.sh x86_64-w64-mingw32 2>/dev/null | tail -n 1)")
  cache_prune "$deps64" "$(basename "$deps32")" sources
fi

stage_end
printf '\n==== all tests passed\n'
