#!/bin/sh
# Makes the guest's Wine prefix (scripts/build-guest.sh runs it inside the
# guest, on the prefix image): a 64-bit Windows, where the product's 32-bit
# programs run as on a customer's desktop. The 64-bit loader makes it (the
# 32-bit one cannot start a new 64-bit prefix's wineboot).
#
# wineboot -i returns once the prefix is made, but the Windows services it
# started (and the wine server, which writes the registry when it ends) may
# outlive it; under a heavily loaded host they may never end on their own.
# So they get a bounded time to end, then are ended deliberately, with the
# Wine processes still running named in the log. The prefix counts as made
# when its registry holds what wineboot writes; otherwise wineboot runs once
# more on the same prefix (cheap: the files are already there).
set -u
start=$(date +%s)
say() { echo "make-prefix: $(( $(date +%s) - start )) s: $*"; }
# CASHVIGIL_PREFIX_SETTLE (seconds, default 180) shortens the wait to try the
# ending path by hand. Wine's error lines go to the log; its fixme lines are noise.
export WINEDEBUG=fixme-all

wine_processes() {
  ps -eo pid,etimes,stat,args 2>/dev/null | grep -Ei '\.exe|wineserver|wine64|preloader' | grep -v grep || true
}

# Waits for the wine server to end (it ends once the last Wine process has),
# then ends what is left.
settle() {
  if timeout "$1" /usr/lib/wine/wineserver64 -w; then
    say "the wine server ended by itself"
    return 0
  fi
  say "the wine server still runs after $1 s; Wine processes left:"
  wine_processes
  /usr/lib/wine/wineserver64 -k
  if timeout 60 /usr/lib/wine/wineserver64 -w; then
    say "ended them (wineserver -k)"
  else
    say "the wine server did not end within 60 s of wineserver -k"
  fi
  wine_processes
}

made() {
  [ -s "$WINEPREFIX/system.reg" ] && [ -s "$WINEPREFIX/user.reg" ] \
    && grep -q 'Windows NT\\\\CurrentVersion\]' "$WINEPREFIX/system.reg" \
    && [ -d "$WINEPREFIX/drive_c/windows/system32" ]
}

for attempt in 1 2; do
  say "attempt $attempt: wineboot -i"
  timeout 1800 /usr/lib/wine/wine64 wineboot -i </dev/null
  say "wineboot -i ended with exit code $?"
  settle "${CASHVIGIL_PREFIX_SETTLE:-180}"
  if made; then
    say "the prefix is made ($(du -sh "$WINEPREFIX" 2>/dev/null | cut -f1))"
    exit 0
  fi
  say "the prefix is not complete: system.reg $(wc -c <"$WINEPREFIX/system.reg" 2>/dev/null || echo missing) bytes, user.reg $(wc -c <"$WINEPREFIX/user.reg" 2>/dev/null || echo missing) bytes"
done
say "the prefix could not be made"
exit 1
