#!/bin/sh
# Compares the C face of a built libcashvigil_sdk.so with the committed
# baseline beside this script (c-face.abi, written by abidw from the x86-64
# Linux build): fails on any change to a function of the baseline or to a
# type one of them uses (a function removed, other parameters, another
# layout of a struct, other enum values); functions added since pass.
#   check_abi.sh <libcashvigil_sdk.so>           compare
#   check_abi.sh --update <libcashvigil_sdk.so>  write the baseline anew: after
#                                                adding functions (a new minor
#                                                version), or after an
#                                                incompatible change (a new
#                                                major version and SONAME)
# Exits 77 (skipped) for a library without debug information, which the
# comparison needs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
update=0
if [ "$1" = "--update" ]; then
  update=1
  shift
fi
library=$1
baseline=$here/c-face.abi

if ! readelf -S "$library" | grep -q '\.debug_info'; then
  echo "$library has no debug information: not compared"
  exit 77
fi
if [ $update -eq 1 ]; then
  # Only the functions named cashvigil_ and the types they reach.
  abidw --exported-interfaces-only --suppressions "$here/c-face.suppr" \
        --headers-dir "$here/../../include" --drop-private-types \
        --no-corpus-path --no-comp-dir-path --no-show-locs --type-id-style hash "$library" > "$baseline"
  echo "baseline written: $baseline"
  exit 0
fi
# The baseline holds the C face only: the rest of the library (the C++ face
# included) shows as added, which --no-added-syms leaves out.
if abidiff --no-added-syms "$baseline" "$library"; then
  echo "C face ABI: compatible with the baseline"
else
  status=$?
  echo "C face ABI: changed against the baseline (abidiff status $status)" >&2
  exit 1
fi
