#!/bin/sh
# Reads cashvigil_sdk.dll and the engine DLL beside it with a mingw-w64
# objdump (no Windows needed) and fails unless:
#   - both are DLLs of the objdump's width (PE32 for i686, PE32+ for x86-64);
#   - cashvigil_sdk.dll imports only Windows' own DLLs, orvane_sdk.dll and the
#     width's runtime DLLs, the engine DLL only Windows' own and the runtime
#     DLLs. x86-64 has no runtime DLLs (ACE, ICU and the whole C++ runtime
#     are linked in). i686 has two, libgcc_s_dw2-1.dll and
#     libwinpthread-1.dll: 32-bit exceptions cross modules only through one
#     shared unwinder, so both DLLs must take _Unwind_RaiseException (where
#     every throw goes) from libgcc_s_dw2-1.dll, and the runtime DLLs must lie
#     beside them, importing nothing else;
#   - every DLL that one of them imports, other than Windows' own, lies in
#     their folder (run this on the build's bin/ and on an install's bin/);
#   - cashvigil_sdk.dll exports the faces of cashvigil_sdk.h and, undecorated,
#     cashvigil_sdk_c.h (check_exports.sh)
#     and the engine DLL its two functions.
#   check_dll.sh <objdump> <cashvigil_sdk.dll> <orvane_sdk.dll>
set -eu
objdump=$1
sdk=$2
engine=$3
here=$(dirname "$0")
fail() { printf 'check_dll.sh: %s\n' "$*" >&2; exit 1; }

# Windows' own DLLs that a mingw-w64 build may import.
system_dlls=' kernel32.dll msvcrt.dll advapi32.dll user32.dll ws2_32.dll mswsock.dll iphlpapi.dll wsock32.dll netapi32.dll '

case $("$objdump" -f "$sdk" | sed -n 's/.*file format //p') in
  pei-i386)
    magic='010b[[:space:]]+\(PE32\)'
    runtime_dlls='libgcc_s_dw2-1.dll libwinpthread-1.dll'
    unwinder=libgcc_s_dw2-1.dll ;;
  pei-x86-64)
    magic='020b[[:space:]]+\(PE32\+\)'
    runtime_dlls=''
    unwinder='' ;;
  *) fail "$sdk is not a Windows PE file" ;;
esac

# imported_functions <dump of objdump -p>: one "<dll, lower case> <function>"
# line per function imported by name.
imported_functions() {
  printf '%s\n' "$1" | awk '
    /^[[:space:]]*DLL Name: / { dll = tolower($3); next }
    /^[[:space:]]*$/ { dll = ""; next }
    dll != "" && /^[[:space:]]+[0-9a-f]+[[:space:]]+[0-9]+[[:space:]]+[^[:space:]]+$/ { print dll, $3 }'
}

# check <dll> <allowed imports besides Windows' own>: PE kind, and imports
# that are Windows' own, allowed, and (unless Windows' own) beside <dll>.
check() {
  dump=$("$objdump" -p "$1")
  printf '== %s\n' "$1"
  printf '%s\n' "$dump" | grep -E '^(Magic|Subsystem|Characteristics)|^[[:space:]]+DLL$|DLL Name:'
  printf '%s\n' "$dump" | grep -Eq "^Magic[[:space:]]+$magic\$" || fail "$1: not $magic"
  printf '%s\n' "$dump" | grep -Eq '^[[:space:]]+DLL$' || fail "$1: not a DLL"
  for dll in $(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    name=$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')
    case "$system_dlls" in
      *" $name "*) continue ;;
    esac
    case " $2 " in
      *" $name "*) ;;
      *) fail "$1 imports $dll, which is neither Windows' own nor allowed" ;;
    esac
    # Windows finds a DLL's DLLs beside the program that loads it; shipped
    # together, they lie in one folder. (Windows matches names regardless
    # of case; the files keep the names the linker recorded.)
    [ -f "$(dirname "$1")/$dll" ] || fail "$1 imports $dll, which is not beside it"
  done
}

# takes_unwinder <dll>: its throws go to the shared unwinder.
takes_unwinder() {
  if ! imported_functions "$("$objdump" -p "$1")" | grep -Fxq "$unwinder _Unwind_RaiseException"; then
    fail "$1 does not take _Unwind_RaiseException from $unwinder: it unwinds with a copy of its own, and its exceptions cannot cross into another module"
  fi
  echo "$1: throws through $unwinder"
}

check "$sdk" "orvane_sdk.dll $runtime_dlls"
sh "$here/check_exports.sh" --pe "$objdump" "$sdk"

check "$engine" "$runtime_dlls"
engine_exports=$("$objdump" -p "$engine" \
  | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' \
  | c++filt | sort -u)
printf '%s\n' "$engine_exports"
expected='Orvane::CreateApplication(Orvane::DelegatedApplicationConfigurer*)
Orvane::ShutdownApplication(Orvane::Application*)'
[ "$engine_exports" = "$expected" ] || fail "$engine exports more or less than the engine's two functions"

if [ -n "$unwinder" ]; then
  takes_unwinder "$sdk"
  takes_unwinder "$engine"
  # The runtime DLLs that ship beside them: present (whether imported or
  # not), of the same width, needing nothing more.
  for dll in $runtime_dlls; do
    [ -f "$(dirname "$sdk")/$dll" ] || fail "$dll, which ships with the 32-bit SDK, is not beside $sdk"
    check "$(dirname "$sdk")/$dll" "$runtime_dlls"
  done
fi
echo "DLLs: OK"
