#!/bin/sh
# Makes the guest's Wine prefix (scripts/build-guest.sh runs it inside the
# guest, on the prefix image): a 64-bit Windows, where the product's 32-bit
# programs run as on a customer's desktop. The 64-bit loader makes it (the
# 32-bit one cannot start a new 64-bit prefix's wineboot).
set -eu
start=$(date +%s)
timeout 1800 /usr/lib/wine/wine64 wineboot -i </dev/null
timeout 600 /usr/lib/wine/wineserver64 -w
[ -f "$WINEPREFIX/system.reg" ] || { echo "make-prefix: no system.reg"; exit 1; }
echo "make-prefix: wineboot -i took $(( $(date +%s) - start )) s"
