#!/bin/sh
# Makes the guest's Wine prefix (scripts/build-guest.sh runs it inside the
# guest, on the prefix image): a 64-bit Windows, where the product's 32-bit
# programs run as on a customer's desktop. The 64-bit loader makes it (the
# 32-bit one cannot start a new 64-bit prefix's wineboot).
#
# Under emulation on a loaded machine the prefix's set-up (wineboot --init,
# which installs wine.inf through rundll32) can take longer than the five
# minutes Wine's loader waits for it: the loader then gives up ("boot event
# wait timed out"), `wineboot -i` ends with exit code 53, and the set-up goes
# on in the background. So the end of `wineboot -i` proves nothing either
# way: the set-up is waited for while its processes run (within the step's
# time). What outlives it (services, the desktop, anything stuck) gets half
# a minute to end, then is ended deliberately, named in the log first:
# `wineboot -s` (an orderly end, after which the wine server writes the
# registry), `wineserver -k` as the last resort. The prefix counts as made
# when its registry and its system DLLs are there; otherwise `wineboot -u`
# installs the files once more on the same prefix.
#   CASHVIGIL_PREFIX_BUDGET  seconds for the whole step (2100; the boot that
#                            runs it has 2400)
# Wine's error lines go to the log (its fixme lines are noise).
set -u
start=$(date +%s)
budget=${CASHVIGIL_PREFIX_BUDGET:-2100}
say() { echo "make-prefix: $(( $(date +%s) - start )) s: $*"; }
left() { echo $(( budget - ($(date +%s) - start) )); }
export WINEDEBUG=fixme-all

wine_processes() {
  ps -eo pid,etimes,time,stat,args 2>/dev/null | grep -Ei '\.exe|wineserver|wine64|preloader' | grep -v grep || true
}
setup_running() {
  wine_processes | grep -Eqi 'wineboot\.exe|rundll32\.exe setupapi'
}
server_ends_within() {
  timeout "$1" /usr/lib/wine/wineserver64 -w
}

settle() {
  while setup_running && [ "$(left)" -gt 60 ]; do
    if server_ends_within 15; then say "the set-up ended, and the wine server with it"; return 0; fi
  done
  setup_running && say "the set-up still runs, and the step's time is up"
  if server_ends_within 30; then say "the wine server ended by itself"; return 0; fi
  say "Wine processes left after the set-up:"
  wine_processes
  timeout 120 /usr/lib/wine/wine64 wineboot -s </dev/null
  say "wineboot -s ended with exit code $?"
  if server_ends_within 60; then say "they ended (wineboot -s)"; return 0; fi
  say "still running after wineboot -s:"
  wine_processes
  /usr/lib/wine/wineserver64 -k
  if server_ends_within 60; then
    say "ended them (wineserver -k)"
  else
    say "the wine server did not end within 60 s of wineserver -k"
  fi
}

made() {
  [ -s "$WINEPREFIX/system.reg" ] && [ -s "$WINEPREFIX/user.reg" ] \
    && grep -q 'Windows NT\\\\CurrentVersion\]' "$WINEPREFIX/system.reg" \
    && [ -s "$WINEPREFIX/drive_c/windows/system32/kernel32.dll" ] \
    && [ -s "$WINEPREFIX/drive_c/windows/system32/ucrtbase.dll" ]
}

for how in -i -u; do
  [ "$(left)" -gt 300 ] || break
  say "wineboot $how"
  timeout "$(left)" /usr/lib/wine/wine64 wineboot $how </dev/null
  say "wineboot $how ended with exit code $?"
  settle
  if made; then
    say "the prefix is made ($(du -sh "$WINEPREFIX" 2>/dev/null | cut -f1))"
    exit 0
  fi
  say "the prefix is not complete: system.reg $(wc -c <"$WINEPREFIX/system.reg" 2>/dev/null || echo missing) bytes," \
      "$(ls "$WINEPREFIX/drive_c/windows/system32" 2>/dev/null | wc -l) files in system32"
done
say "the prefix could not be made"
exit 1
