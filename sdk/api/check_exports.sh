#!/bin/sh
# Fails unless the library's dynamic symbol table defines exactly the exports
# of cashvigil_sdk.h: the four functions and the members of PosApplication
# (plus the type information of the host's interfaces).
#   check_exports.sh <path of libcashvigil_sdk.so>
set -eu
library=$1
symbols=$(nm -D --defined-only -C "$library" | cut -d' ' -f3- | sort -u)
printf '%s\n' "$symbols"

allowed='^(CreatePosApplication\(short\)|ShutdownPosApplication\(PosApplication\*\)|SubscribeVidarraCamera\(VidarraCamera\*, PosChannel\*\)|UnSubscribeVidarraCamera\(VidarraCamera\*, PosChannel\*\)|PosApplication::.*|(vtable|typeinfo|typeinfo name) for (PosApplication|PosChannel|VidarraCamera|PosApplicationListener))$'
unexpected=$(printf '%s\n' "$symbols" | grep -Ev "$allowed" || true)
if [ -n "$unexpected" ]; then
  printf 'Exported but not part of cashvigil_sdk.h:\n%s\n' "$unexpected" >&2
  exit 1
fi
for required in 'CreatePosApplication(short)' 'ShutdownPosApplication(PosApplication*)' \
                'SubscribeVidarraCamera(VidarraCamera*, PosChannel*)' \
                'UnSubscribeVidarraCamera(VidarraCamera*, PosChannel*)' \
                'PosApplication::~PosApplication()' 'vtable for PosApplication'; do
  if ! printf '%s\n' "$symbols" | grep -Fxq "$required"; then
    printf 'Missing export: %s\n' "$required" >&2
    exit 1
  fi
done
echo "exports: OK"
