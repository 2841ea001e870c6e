#!/bin/sh
# Builds the C sample host (samples/sdk-host-c/) in Microsoft's binary
# interface, as a host built with Microsoft's compiler is: clang for
# <arch>-pc-windows-msvc, linked by lld-link against import libraries that
# llvm-dlltool makes from module-definition files. It links no C runtime and
# nothing of GCC's: the host is its own entry point (mainCRTStartup) and
# imports only cashvigil_sdk.dll's C face and kernel32.dll.
#
#   scripts/build-msvc-host.sh <x86_64|i686> <cashvigil_sdk.dll> <output .exe>
#
# cashvigil_sdk.dll's import library is made from the C face's names in the
# DLL's own export table (what `lib /def:` does for an MSVC host); the work
# files (objects, .def, .lib) go to <output>.d/. Needs clang, lld-link and
# llvm-dlltool, llvm-readobj (Debian: clang, lld, llvm).
#   CASHVIGIL_MSVC_CLANG  the compiler (default clang)
set -eu
[ $# -eq 3 ] || { echo "usage: $0 <x86_64|i686> <cashvigil_sdk.dll> <output .exe>" >&2; exit 2; }
arch=$1
dll=$2
output=$3
here=$(cd "$(dirname "$0")/.." && pwd)
sources=$here/samples/sdk-host-c
fail() { printf 'build-msvc-host.sh: %s\n' "$*" >&2; exit 1; }

case $arch in
  x86_64) machine=x64 dlltool_machine=i386:x86-64 ;;
  i686) machine=x86 dlltool_machine=i386 ;;
  *) fail "the width is x86_64 or i686, not '$arch'" ;;
esac
clang=${CASHVIGIL_MSVC_CLANG:-clang}
for tool in "$clang" lld-link llvm-dlltool llvm-readobj; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool not found (scripts/install-deps.sh --windows)"
done
[ -f "$dll" ] || fail "$dll not found"

work=$output.d
rm -rf "$work"
mkdir -p "$work"

# kernel32.dll: our own list of the functions the host calls. On 32-bit x86
# they are __stdcall, named with the size of their arguments (@N) in the
# objects; -k takes it off the names imported from the DLL.
if [ "$arch" = i686 ]; then
  cp "$sources/msvc/kernel32.def" "$work/kernel32.def"
  llvm-dlltool -m "$dlltool_machine" -k -d "$work/kernel32.def" -l "$work/kernel32.lib"
else
  sed 's/@[0-9]*$//' "$sources/msvc/kernel32.def" >"$work/kernel32.def"
  llvm-dlltool -m "$dlltool_machine" -d "$work/kernel32.def" -l "$work/kernel32.lib"
fi

# cashvigil_sdk.dll: the C face's names as the DLL exports them. __cdecl
# names are plain in the export table; llvm-dlltool gives them the
# underscore that 32-bit objects refer to them by.
{
  echo "LIBRARY cashvigil_sdk.dll"
  echo "EXPORTS"
  llvm-readobj --coff-exports "$dll" | sed -n 's/^ *Name: \(cashvigil_[A-Za-z0-9_]*\)$/\1/p'
} >"$work/cashvigil_sdk.def"
[ "$(grep -c '^cashvigil_' "$work/cashvigil_sdk.def")" -gt 0 ] || fail "$dll exports no C face (cashvigil_ names)"
llvm-dlltool -m "$dlltool_machine" -d "$work/cashvigil_sdk.def" -l "$work/cashvigil_sdk.lib"

# C99, freestanding: only the compiler's own <stddef.h> and <stdint.h>.
objects=""
for source in SampleHost ConsoleCamera TextLine HostPlatform_win32; do
  "$clang" --target="$arch-pc-windows-msvc" -std=c99 -ffreestanding -O2 -DHOST_NO_C_RUNTIME \
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wcast-align -Werror \
    -I"$here/sdk/include" -c "$sources/$source.c" -o "$work/$source.obj"
  objects="$objects $work/$source.obj"
done
# shellcheck disable=SC2086 # $objects is a list of paths without blanks
lld-link /nologo /nodefaultlib /entry:mainCRTStartup /subsystem:console "/machine:$machine" \
  $objects "$work/cashvigil_sdk.lib" "$work/kernel32.lib" "/out:$output"
echo "built $output ($arch, Microsoft's ABI, no C runtime)"
