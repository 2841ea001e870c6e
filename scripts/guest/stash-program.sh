#!/bin/sh
# stash-program.sh <folder> <program.exe>: given as the emulator to a step
# that builds a Windows program here and would run it at once, keeps the
# program and the DLLs beside it in <folder>/<n>/ instead, for a later run
# in the guest (scripts/test-win32-guest.sh).
set -eu
folder=$1
program=$2
n=$(( $(ls "$folder" | wc -l) + 1 ))
mkdir -p "$folder/$n"
cp "$program" "$(dirname "$program")"/*.dll "$folder/$n/"
echo "kept for the guest: $folder/$n/$(basename "$program")"
