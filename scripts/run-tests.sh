#!/bin/sh
# Installs what is missing, builds from scratch where nothing is built yet,
# and runs every test:
#   1. build/        the native build (programs, libraries, tests, benchmarks)
#   2. build-asan/   the same tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   3. build-tsan/   the SDK's tests under ThreadSanitizer
#   4. build-fuzz/   the libFuzzer targets, each for a bounded time (clang,
#                    AddressSanitizer + UndefinedBehaviorSanitizer)
#   5. build-win32/, build-win64/  the Windows launcher and SDK (both widths,
#                    ACE and ICU cross-built once into ~/.cache/cashvigil),
#                    their tests under Wine: the 64-bit ones here, the
#                    32-bit ones under 32-bit Wine in an emulated x86-64
#                    guest (scripts/test-win32-guest.sh; the guest is built
#                    once into ~/.cache/cashvigil by scripts/build-guest.sh)
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh --windows --guest

jobs=$(nproc)
step() { printf '\n==== %s\n' "$*"; }

# The guest of the 32-bit tests is built (once per machine, minutes: mostly
# downloads and unpacking) beside the builds below; the 32-bit stage takes it
# from the cache, waiting on the cache's lock if it is not done yet. The
# script ends only after it, so nothing is left running.
mkdir -p build
guest_build=""
nice -n 10 scripts/build-guest.sh >build/guest-build.log 2>&1 &
guest_build=$!
trap 'if [ -n "$guest_build" ]; then wait "$guest_build" 2>/dev/null || true; fi' EXIT

step "native build and tests (build/)"
# Everything, set explicitly: scripts/run-sample.sh configures the same
# folder without tests, and CMake's cache would keep that.
cmake -S . -B build -DCASHVIGIL_WERROR=ON -DCASHVIGIL_BUILD_TESTS=ON -DCASHVIGIL_BUILD_BENCHMARKS=ON \
      -DCASHVIGIL_BUILD_LAUNCHER=ON -DCASHVIGIL_BUILD_SDK=ON
cmake --build build -j "$jobs"
ctest --test-dir build --output-on-failure --no-tests=error -j "$jobs"

step "AddressSanitizer + UndefinedBehaviorSanitizer (build-asan/)"
cmake -S . -B build-asan -DCASHVIGIL_WERROR=ON -DCASHVIGIL_BUILD_TESTS=ON -DCASHVIGIL_BUILD_BENCHMARKS=OFF \
      -DCASHVIGIL_SANITIZER=address,undefined -DCMAKE_BUILD_TYPE=Debug
cmake --build build-asan -j "$jobs"
ctest --test-dir build-asan --output-on-failure --no-tests=error -j "$jobs"

if [ -f sdk/bridge/CMakeLists.txt ]; then
  step "ThreadSanitizer, SDK (build-tsan/)"
  cmake -S . -B build-tsan -DCASHVIGIL_WERROR=ON -DCASHVIGIL_BUILD_TESTS=ON -DCASHVIGIL_BUILD_BENCHMARKS=OFF \
        -DCASHVIGIL_BUILD_LAUNCHER=OFF -DCASHVIGIL_SANITIZER=thread -DCMAKE_BUILD_TYPE=Debug
  cmake --build build-tsan -j "$jobs"
  ctest --test-dir build-tsan --output-on-failure --no-tests=error -j "$jobs"
fi

step "fuzz targets, ${CASHVIGIL_FUZZ_SECONDS:-30} s each (build-fuzz/)"
scripts/run-fuzzers.sh "${CASHVIGIL_FUZZ_SECONDS:-30}"

if [ -x scripts/test-windows.sh ]; then
  step "Windows launcher and SDK under Wine (build-win32/, build-win64/)"
  scripts/test-windows.sh
  step "the 32-bit product's tests under 32-bit Wine, in the emulated x86-64 guest (build-win32/)"
  scripts/test-win32-guest.sh
fi

step "all tests passed"
