#!/bin/sh
# Runs the 32-bit product's tests (build-win32/, built by
# scripts/test-windows.sh) where 32-bit Windows programs can run: under
# 32-bit Wine on a 64-bit Wine prefix, inside the emulated x86-64 guest of
# scripts/build-guest.sh, in one boot (scripts/guest-run.sh). Our machines'
# kernels refuse 32-bit x86 code, so 32-bit Wine cannot start on them.
#
# Inside the guest, build-win32/ is at the same path as here, copied onto the
# guest's tmpfs first (Wine cannot run programs from the 9p share), then
# ctest runs every test of build-win32/ with the guest's Wine as
# the emulator, except the ones that need this machine's tools:
#   cashvigil_sdk_exports   reads the DLLs with the cross objdump: run here;
#   sdk_host_c_msvc_imports reads the C host of Microsoft's ABI and the DLL
#                           with it too: run here;
#   cashvigil_sdk_install   cross-builds a tiny host: built here, run in the
#                           guest (scripts/guest/stash-program.sh).
# and, within cashvigil_bridge_tests, the stuck-worker test, whose time
# margins hold on real processors but not under emulation (it runs natively
# and under 64-bit Wine).
#   CASHVIGIL_GUEST_TIMEOUT the guest's time limit in seconds (default 1800)
#   CASHVIGIL_JOBS          parallel tests inside the guest (default 2)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)

step() { printf '\n==== %s\n' "$*"; }
fail() { printf 'test-win32-guest.sh: %s\n' "$*" >&2; exit 1; }

[ -f build-win32/CTestTestfile.cmake ] || fail "build-win32/ is not built (scripts/test-windows.sh)"
grep -q '^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=/usr/bin/wine$' build-win32/CMakeCache.txt \
  || fail "build-win32/ is not configured with the guest's Wine as emulator (scripts/test-windows.sh)"

step "the guest (scripts/build-guest.sh; built once into the cache)"
guest=$(timeout 7200 scripts/build-guest.sh | tail -n 1) || fail "no guest"

step "32-bit checks that run here"
timeout 300 ctest --test-dir build-win32 --output-on-failure --no-tests=error \
  -R '^(cashvigil_sdk_exports|sdk_host_c_msvc_imports)$'

# The install test's tiny hosts: installed and cross-built here, their
# programs (with the installed DLLs beside them) kept for the guest.
stash=build-win32/guest-programs
rm -rf "$stash"
mkdir -p "$stash"
step "the install test's tiny hosts, built here"
installed_flags=$(sed -n 's/^CMAKE_EXE_LINKER_FLAGS:[A-Z]*=//p' build-win32/CMakeCache.txt)
timeout 600 sh sdk/api/install-test/run-install-test.sh "$root/build-win32" "$root/sdk/api/install-test" \
  i686-w64-mingw32-g++-posix "$installed_flags" "$root/cmake/toolchain-mingw-i686.cmake" \
  sh "$root/scripts/guest/stash-program.sh" "$root/$stash" >/dev/null
[ "$(ls "$stash" | wc -l)" -eq 2 ] || fail "the install test built no tiny hosts"

step "32-bit tests in the guest (32-bit Wine, 64-bit prefix)"
jobs=${CASHVIGIL_JOBS:-2}
CASHVIGIL_GUEST_DIR=$guest CASHVIGIL_GUEST_NAME=win32-tests timeout $(( ${CASHVIGIL_GUEST_TIMEOUT:-1800} + 120 )) \
  scripts/guest-run.sh --timeout "${CASHVIGIL_GUEST_TIMEOUT:-1800}" -- sh -c "
    set -e
    echo \"guest: \$(uname -m) kernel \$(uname -r), \$(wine --version), WINEARCH=\$WINEARCH, display \${DISPLAY:-none}\"
    # All of build-win32/ (some tests copy programs within it, too).
    sh /run/cashvigil/local-copy.sh build-win32
    # Booting the prefix starts Wine's own background programs, which must
    # not inherit ctest's output pipe (ctest would wait for them).
    timeout 300 wine wineboot </dev/null >/dev/null 2>&1
    for host in $stash/*/tiny_host.exe; do
      echo \"== \$host\"
      # Off the guest's terminal: Wine would draw its console on it.
      out=\$(timeout 300 wine \"\$host\" </dev/null 2>&1) || { echo \"\$out\"; exit 1; }
      echo \"\$out\"
    done
    # Under emulation the guest runs code many times slower: the
    # tests whose margins are set for real processors run on x86-64 only.
    export GTEST_FILTER='-BufferedNotifierStuckWorker.*'
    timeout 1500 ctest --test-dir build-win32 --output-on-failure --no-tests=error --timeout 600 -j $jobs \
      -E '^(cashvigil_sdk_exports|sdk_host_c_msvc_imports|cashvigil_sdk_install)\$'
  "
step "32-bit tests passed"
