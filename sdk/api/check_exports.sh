#!/bin/sh
# Fails unless the library exports exactly its two faces and nothing else:
# cashvigil_sdk.h's four functions and the members of PosApplication, plus
# the vtables and type information of the host's interfaces; and every
# function cashvigil_sdk_c.h declares, under its plain (undecorated) name.
#   check_exports.sh <path of libcashvigil_sdk.so>           (ELF: dynamic symbols)
#   check_exports.sh --pe <objdump> <path of cashvigil_sdk.dll>  (PE: export table)
# A Linux library exports the type information that it emits (PosApplication's
# and PosChannel's); a Windows DLL exports the vtable and type information of
# every class cashvigil_sdk.h marks for export, since a host's camera and
# listener classes derive from the imported interfaces; type-information names
# are no exports there.
set -eu
if [ "$1" = "--pe" ]; then
  objdump=$2
  library=$3
  # The names of the export table, demangled.
  symbols=$("$objdump" -p "$library" \
    | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/s/^[[:space:]]*\[[[:space:]]*[0-9]*\][[:space:]]*//p' \
    | c++filt | sort -u)
  pe=1
else
  library=$1
  symbols=$(nm -D --defined-only -C "$library" | cut -d' ' -f3- | sort -u)
  pe=0
  # The SONAME carries the major version of cashvigil_sdk_c.h.
  major=$(sed -n 's/^#define CASHVIGIL_SDK_VERSION_MAJOR \([0-9]*\)$/\1/p' "$(dirname "$0")/../include/cashvigil_sdk_c.h")
  soname=$(readelf -d "$library" | sed -n 's/.*(SONAME).*\[\(.*\)\]/\1/p')
  if [ "$soname" != "libcashvigil_sdk.so.$major" ]; then
    printf 'SONAME is "%s", not libcashvigil_sdk.so.%s\n' "$soname" "$major" >&2
    exit 1
  fi
  echo "SONAME: $soname"
fi
printf '%s\n' "$symbols"

# The C face's functions, as cashvigil_sdk_c.h declares them.
c_functions=$(sed -n 's/.*CASHVIGIL_CALL \(cashvigil_[a-z0-9_]*\)(.*/\1/p' \
  "$(dirname "$0")/../include/cashvigil_sdk_c.h" | sort -u)
[ -n "$c_functions" ] || { echo "No function found in cashvigil_sdk_c.h" >&2; exit 1; }
c_allowed=$(printf '%s\n' "$c_functions" | paste -sd'|' -)

allowed='^('"$c_allowed"'|CreatePosApplication\(short\)|ShutdownPosApplication\(PosApplication\*\)|SubscribeVidarraCamera\(VidarraCamera\*, PosChannel\*\)|UnSubscribeVidarraCamera\(VidarraCamera\*, PosChannel\*\)|PosApplication::.*|(vtable|typeinfo|typeinfo name) for (PosApplication|PosChannel|VidarraCamera|PosApplicationListener))$'
unexpected=$(printf '%s\n' "$symbols" | grep -Ev "$allowed" || true)
if [ -n "$unexpected" ]; then
  printf 'Exported but not part of cashvigil_sdk.h:\n%s\n' "$unexpected" >&2
  exit 1
fi
required='CreatePosApplication(short)
ShutdownPosApplication(PosApplication*)
SubscribeVidarraCamera(VidarraCamera*, PosChannel*)
UnSubscribeVidarraCamera(VidarraCamera*, PosChannel*)
PosApplication::PosApplication()
PosApplication::PosApplication(PosApplication const&)
PosApplication::operator=(PosApplication const&)
PosApplication::~PosApplication()
vtable for PosApplication
typeinfo for PosApplication
typeinfo for PosChannel
'"$c_functions"
if [ $pe -eq 1 ]; then
  required="$required
vtable for PosChannel
vtable for VidarraCamera
vtable for PosApplicationListener
typeinfo for VidarraCamera
typeinfo for PosApplicationListener"
fi
printf '%s\n' "$required" | while IFS= read -r name; do
  if ! printf '%s\n' "$symbols" | grep -Fxq "$name"; then
    printf 'Missing export: %s\n' "$name" >&2
    exit 1
  fi
done
printf 'exports: OK (C++ face: %s, C face: %s)\n' \
  "$(printf '%s\n' "$symbols" | grep -cv '^cashvigil_')" "$(printf '%s\n' "$symbols" | grep -c '^cashvigil_')"
