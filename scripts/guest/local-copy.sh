#!/bin/sh
# local-copy.sh <folder>...: puts a copy of each folder on the guest's tmpfs
# over the folder itself (a bind mount), so its programs and DLLs keep their
# paths but Wine maps them from a local disk (over 9p it reads them as zeros
# past their first pages). Writes into the folders stay in the guest.
set -eu
for folder in "$@"; do
  copy=$(mktemp -d /tmp/local-copy.XXXXXX)
  cp -a "$folder/." "$copy/"
  mount --bind "$copy" "$folder"
done
