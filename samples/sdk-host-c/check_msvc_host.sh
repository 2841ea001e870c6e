#!/bin/sh
# check_msvc_host.sh <objdump> <host .exe> <cashvigil_sdk.dll> <cashvigil_sdk_c.h>
# Checks, with objdump -p, that the C sample host built in Microsoft's ABI
# (sdk_host_c_msvc.exe) is a console program that imports cashvigil_sdk.dll
# and Windows' own DLLs only (no runtime of GCC's, none of Microsoft's C
# runtime either), and only the C face's names from the SDK; and that the DLL
# exports every function of the C face's header under its plain name (no
# leading underscore, no @N of __stdcall): the __cdecl names a host of any
# compiler links against.
set -eu
[ $# -eq 4 ] || { echo "usage: $0 <objdump> <exe> <dll> <header>" >&2; exit 2; }
objdump=$1
exe=$2
dll=$3
header=$4
failed=0
fault() { printf 'check_msvc_host.sh: %s\n' "$*" >&2; failed=1; }

dump=$("$objdump" -p "$exe")
printf '%s\n' "$dump" | grep -E '^(Magic|Subsystem)'
printf '%s\n' "$dump" | grep -Eq '^Subsystem[[:space:]]+00000003[[:space:]]+\(Windows CUI\)$' \
  || fault "$exe is not a console program"

# The import table: "DLL Name: x" starts each DLL's list of names.
imports=$(printf '%s\n' "$dump" | awk '
  /^[[:space:]]*DLL Name:/ { dll = tolower($3); print "dll " dll; next }
  dll != "" && /^[[:space:]]*$/ { dll = ""; next }
  dll != "" && $1 ~ /^[0-9a-f]+$/ && NF >= 3 { print "name " dll " " $3 }')
echo "$exe imports:"
printf '%s\n' "$imports" | sed -n 's/^dll /    /p'
for dll_name in $(printf '%s\n' "$imports" | sed -n 's/^dll //p'); do
  case $dll_name in
    cashvigil_sdk.dll|kernel32.dll) ;;
    *) fault "$exe imports $dll_name (only cashvigil_sdk.dll and kernel32.dll are expected)" ;;
  esac
done
printf '%s\n' "$imports" | grep -q '^dll cashvigil_sdk.dll$' || fault "$exe does not import cashvigil_sdk.dll"
for name in $(printf '%s\n' "$imports" | sed -n 's/^name cashvigil_sdk.dll //p'); do
  case $name in
    cashvigil_*) ;;
    *) fault "$exe imports $name from cashvigil_sdk.dll, which is not of the C face" ;;
  esac
done

# The DLL's export table: "[   n] name" lines.
exports=$("$objdump" -p "$dll" | sed -n 's/^[[:space:]]*\[[[:space:]]*[0-9]*\] //p')
declared=$(sed -n 's/.*CASHVIGIL_CALL \(cashvigil_[A-Za-z0-9_]*\)(.*/\1/p' "$header" | sort -u)
[ -n "$declared" ] || fault "$header declares no function"
missing=0
for name in $declared; do
  printf '%s\n' "$exports" | grep -qx "$name" || { fault "$dll does not export $name undecorated"; missing=1; }
done
decorated=$(printf '%s\n' "$exports" | grep -E '^_?cashvigil_.*@[0-9]+$|^_cashvigil_' || true)
[ -z "$decorated" ] || { fault "$dll exports decorated C names: $decorated"; missing=1; }
[ $missing -eq 1 ] || echo "$dll exports the C face's $(printf '%s\n' "$declared" | wc -l) functions undecorated"

[ $failed -eq 0 ] || exit 1
echo "$exe: Microsoft's ABI host, imports cashvigil_sdk.dll and kernel32.dll only"
