#!/bin/sh
# Builds the Windows launcher and cashvigil_sdk.dll and runs the Windows tests
# under Wine:
#   build-win32/  the product for 32-bit x86 (mingw-w64 i686): launcher.exe,
#                 checked to be a PE32 windowed program that imports only
#                 Windows' own DLLs; cashvigil_sdk.dll and the stand-in
#                 orvane_sdk.dll, checked to be PE32 DLLs that import only
#                 Windows' own DLLs, the engine's and the shared unwinder's
#                 (libgcc_s_dw2-1.dll, with libwinpthread-1.dll, both beside
#                 them in bin/ and in an install), throw through that
#                 unwinder, and export exactly the library's face; the C
#                 sample host built in Microsoft's ABI (sdk_host_c_msvc.exe,
#                 clang and lld-link), checked to import only cashvigil_sdk.dll's
#                 C face and kernel32.dll, against a DLL that exports the C
#                 face undecorated; the tests are built too, to run under
#                 32-bit Wine in the emulated guest of
#                 scripts/test-win32-guest.sh (they cannot run under 64-bit
#                 Wine);
#   build-win64/  the same for x86-64: launcher.exe, the second product
#                 program, and the SDK's DLLs, checked the same way (PE32+,
#                 Windows' own DLLs and the engine's only),
#                 and the tests (the launcher's Windows backend and core, the
#                 SDK's unit and integration tests over the real DLLs, the
#                 sample hosts, C++ and C, the C one also in Microsoft's ABI,
#                 the install test), run under 64-bit Wine in a
#                 private prefix (build-win64/wineprefix), with Xvfb as
#                 display; the launcher.exe they run is the 64-bit product
#                 program.
# ACE and ICU for both widths come from scripts/build-mingw-deps.sh, which the
# configure step calls (built once into a cache outside the build trees).
# Installs nothing: scripts/install-deps.sh --windows does (run-tests.sh runs
# it first). Every step has a time limit; the wine server and Xvfb are shut
# down at the end, on failure too.
#   scripts/test-windows.sh [--build-only]
# --build-only configures and builds both folders and stops there (the test
# command runs it in the background, so that the builds fill the idle time of
# the stages before; the run without it then finds them built).
#   CASHVIGIL_JOBS        parallel build jobs (default: the number of processors)
#   CASHVIGIL_DEPS_CACHE  the cache of ACE and ICU (default ~/.cache/cashvigil)
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
jobs=${CASHVIGIL_JOBS:-$(nproc)}
build_only=0
case ${1:-} in
  --build-only) build_only=1 ;;
  "") ;;
  *) echo "usage: $0 [--build-only]" >&2; exit 2 ;;
esac

step() { printf '\n==== %s\n' "$*"; }
fail() { printf 'test-windows.sh: %s\n' "$*" >&2; exit 1; }

wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver64
[ -x "$wine" ] || wine=$(command -v wine64 || true)
[ -n "$wine" ] && [ -x "$wine" ] || fail "64-bit Wine not found (scripts/install-deps.sh --windows)"
[ -x "$wineserver" ] || wineserver=$(command -v wineserver || true)
[ -n "$wineserver" ] || fail "wineserver not found"

# ---- 1. The product: 32-bit launcher.exe and cashvigil_sdk.dll --------------
step "Windows launcher and SDK, 32-bit (build-win32/)"
# The first configure of a machine builds ACE and ICU (minutes).
# Both deliverables, named so that a build folder configured by an older
# version of this script (which left the SDK out) builds them too.
# The tests run in the guest (scripts/test-win32-guest.sh), whose 32-bit Wine
# is the emulator.
timeout 1800 cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-i686.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCASHVIGIL_WERROR=ON -DCASHVIGIL_BUILD_LAUNCHER=ON -DCASHVIGIL_BUILD_SDK=ON \
  -DCASHVIGIL_BUILD_TESTS=ON -DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/wine
timeout 1800 cmake --build build-win32 -j "$jobs"

# check_exe <objdump> <exe> <magic> <format>: a windowed program of that
# format that imports only Windows' own DLLs.
check_exe() {
  dump=$("$1" -p "$2")
  printf '%s\n' "$dump" | grep -E '^(Magic|Subsystem)|DLL Name:'
  magic=$(printf '%s\n' "$dump" | grep -E '^Magic' || true)
  case $magic in
    Magic*"$3"*"($4)") ;;
    *) fail "$2 is not $4" ;;
  esac
  printf '%s\n' "$dump" | grep -Eq '^Subsystem[[:space:]]+00000002[[:space:]]+\(Windows GUI\)$' \
    || fail "$2 is not a windowed program"
  for dll in $(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    case $(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]') in
      kernel32.dll|user32.dll|advapi32.dll|msvcrt.dll) ;;
      *) fail "$2 imports $dll, which is not a Windows system DLL" ;;
    esac
  done
  echo "$2: $4, windowed, system DLLs only"
}

exe=build-win32/bin/launcher.exe
if [ $build_only -eq 1 ]; then
  :
elif [ -f "$exe" ]; then
  check_exe i686-w64-mingw32-objdump "$exe" 010b PE32
else
  echo "launcher.exe not built: the core's entry point is not there yet"
fi

# The SDK's DLLs, both widths: PE kind, imports, exports, the DLLs beside them
# (sdk/api/check_dll.sh), in the build's bin/ and as installed for a host.
check_sdk_dlls() {
  # check_sdk_dlls <build folder> <objdump>
  sh sdk/api/check_dll.sh "$2" "$1/bin/cashvigil_sdk.dll" "$1/bin/orvane_sdk.dll" \
    || fail "$1: the SDK's DLLs are not what hosts expect"
  installed=$(mktemp -d "${TMPDIR:-/tmp}/cashvigil-sdk-install.XXXXXX")
  if timeout 300 cmake --install "$1" --component cashvigil_sdk --prefix "$installed" >/dev/null \
     && sh sdk/api/check_dll.sh "$2" "$installed/bin/cashvigil_sdk.dll" "$installed/bin/orvane_sdk.dll" >/dev/null; then
    echo "installed bin/: $(cd "$installed/bin" && ls | tr '\n' ' ')"
    rm -rf "$installed"
  else
    rm -rf "$installed"
    fail "$1: the installed SDK's DLLs are not what hosts expect"
  fi
  for dll in "$1"/bin/*.dll; do
    case $(basename "$dll") in
      cashvigil_sdk.dll|orvane_sdk.dll|libgcc_s_dw2-1.dll|libwinpthread-1.dll) echo "$dll: $(wc -c <"$dll") bytes" ;;
    esac
  done
}
if [ $build_only -eq 0 ]; then
  step "cashvigil_sdk.dll, 32-bit: headers, imports, exports"
  check_sdk_dlls build-win32 i686-w64-mingw32-objdump
fi

# check_msvc_host <build folder> <objdump>: the C sample host in Microsoft's
# ABI imports the SDK's C face and Windows' own DLLs only; the DLL exports
# the C face undecorated. Its run is a test (sdk_host_c_msvc_sample). The
# same host built with mingw-w64 takes nothing of GCC's runtime either: a
# host on the C face needs none.
check_msvc_host() {
  sh samples/sdk-host-c/check_msvc_host.sh "$2" "$1/bin/sdk_host_c_msvc.exe" "$1/bin/cashvigil_sdk.dll" \
    sdk/include/cashvigil_sdk_c.h || fail "$1: the C sample host in Microsoft's ABI is not what it should be"
  dlls=$("$2" -p "$1/bin/sdk_host_c.exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')
  echo "$1/bin/sdk_host_c.exe (mingw-w64) imports: $dlls"
  case $(printf '%s' "$dlls" | tr '[:upper:]' '[:lower:]') in
    *libgcc*|*libstdc++*|*libwinpthread*) fail "$1/bin/sdk_host_c.exe imports a runtime DLL of GCC's" ;;
  esac
}
if [ $build_only -eq 0 ]; then
  step "C sample host in Microsoft's ABI, 32-bit: imports; the C face's exports"
  check_msvc_host build-win32 i686-w64-mingw32-objdump
fi

# ---- 2. The tests, built for x86-64 and run under 64-bit Wine ---------------
step "Windows tests under Wine (build-win64/)"
export WINEPREFIX="$root/build-win64/wineprefix"
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export WINEARCH=win64

xvfb_pid=""
cleanup() {
  # Ends the programs of this prefix and its server, then the display.
  timeout 30 "$wineserver" -k >/dev/null 2>&1 || true
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The first configure of a machine builds ACE and ICU for x86-64 (minutes).
timeout 1800 cmake -S . -B build-win64 -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw-x86_64.cmake \
  -DCMAKE_BUILD_TYPE=Release -DCASHVIGIL_WERROR=ON -DCASHVIGIL_BUILD_LAUNCHER=ON -DCASHVIGIL_BUILD_SDK=ON \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=env;WINEPREFIX=$WINEPREFIX;WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=;$wine"
timeout 1800 cmake --build build-win64 -j "$jobs"
if [ $build_only -eq 1 ]; then
  trap - EXIT
  step "Windows builds done (build-win32/, build-win64/)"
  exit 0
fi
check_exe x86_64-w64-mingw32-objdump build-win64/bin/launcher.exe 020b PE32+
step "cashvigil_sdk.dll, 64-bit: headers, imports, exports"
check_sdk_dlls build-win64 x86_64-w64-mingw32-objdump
step "C sample host in Microsoft's ABI, 64-bit: imports; the C face's exports"
check_msvc_host build-win64 x86_64-w64-mingw32-objdump

# A display for the tests that show and press the error box. Without one the
# box returns at once and those tests check only that.
unset DISPLAY
if command -v Xvfb >/dev/null 2>&1; then
  for n in 90 91 92 93 94 95 96 97 98 99; do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    waited=0
    while [ ! -e "/tmp/.X11-unix/X$n" ] && [ $waited -lt 100 ] && kill -0 "$xvfb_pid" 2>/dev/null; do
      sleep 0.1; waited=$((waited + 1))
    done
    if [ -e "/tmp/.X11-unix/X$n" ]; then export DISPLAY=":$n"; break; fi
    kill "$xvfb_pid" 2>/dev/null || true; xvfb_pid=""
  done
fi
echo "display: ${DISPLAY:-none}"

# The wine server must run before ctest: one started inside a test inherits
# ctest's output pipe, and ctest then waits for it forever.
# A server left running on this prefix (a run by hand) is replaced.
mkdir -p "$WINEPREFIX"
timeout 30 "$wineserver" -k >/dev/null 2>&1 </dev/null || true
timeout 30 "$wineserver" -w >/dev/null 2>&1 </dev/null || true
timeout 30 "$wineserver" -p >/dev/null 2>&1 </dev/null || fail "wineserver did not start"
# Creating the prefix (or booting an existing one) also starts Wine's own
# background programs, which must not inherit ctest's pipes either.
if [ ! -f "$WINEPREFIX/system.reg" ]; then boot=-i; else boot=; fi
timeout 300 "$wine" wineboot $boot >/dev/null 2>&1 </dev/null || fail "the Wine prefix could not be booted"

timeout 1800 ctest --test-dir build-win64 --output-on-failure --no-tests=error --timeout 300 -j "$jobs"
step "Windows tests passed"
