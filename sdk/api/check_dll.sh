#!/bin/sh
# Reads cashvigil_sdk.dll and the engine DLL beside it with a mingw-w64
# objdump (no Windows needed) and fails unless:
#   - both are DLLs of the objdump's width (PE32 for i686, PE32+ for x86-64);
#   - cashvigil_sdk.dll imports only Windows' own DLLs and orvane_sdk.dll
#     (ACE, ICU and the C++ runtime are linked in), the engine DLL only
#     Windows' own;
#   - cashvigil_sdk.dll exports the face of cashvigil_sdk.h (check_exports.sh)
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
  pei-i386) magic='010b[[:space:]]+\(PE32\)' ;;
  pei-x86-64) magic='020b[[:space:]]+\(PE32\+\)' ;;
  *) fail "$sdk is not a Windows PE file" ;;
esac

# check <dll> <allowed imports besides Windows' own>
check() {
  dump=$("$objdump" -p "$1")
  printf '== %s\n' "$1"
  printf '%s\n' "$dump" | grep -E '^(Magic|Subsystem|Characteristics)|^[[:space:]]+DLL$|DLL Name:'
  printf '%s\n' "$dump" | grep -Eq "^Magic[[:space:]]+$magic\$" || fail "$1: not $magic"
  printf '%s\n' "$dump" | grep -Eq '^[[:space:]]+DLL$' || fail "$1: not a DLL"
  for dll in $(printf '%s\n' "$dump" | sed -n 's/^[[:space:]]*DLL Name: //p'); do
    name=$(printf '%s' "$dll" | tr '[:upper:]' '[:lower:]')
    case "$system_dlls $2 " in
      *" $name "*) ;;
      *) fail "$1 imports $dll, which is neither Windows' own nor allowed" ;;
    esac
  done
}

check "$sdk" orvane_sdk.dll
sh "$here/check_exports.sh" --pe "$objdump" "$sdk"

check "$engine" ""
engine_exports=$("$objdump" -p "$engine" \
  | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' \
  | c++filt | sort -u)
printf '%s\n' "$engine_exports"
expected='Orvane::CreateApplication(Orvane::DelegatedApplicationConfigurer*)
Orvane::ShutdownApplication(Orvane::Application*)'
[ "$engine_exports" = "$expected" ] || fail "$engine exports more or less than the engine's two functions"
echo "DLLs: OK"
