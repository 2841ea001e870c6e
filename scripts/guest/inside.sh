#!/bin/sh
# Runs inside the guest's root (scripts/guest/init starts it): the
# environment of the Windows programs, then the runner's command
# (/run/cashvigil/command, run by sh in the checkout), its exit code into
# /run/cashvigil/exit-code. The guest powers off when this ends.
export PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/sbin:/usr/sbin:/sbin
export HOME=/root LANG=C.UTF-8 TMPDIR=/tmp
export WINEPREFIX=/var/lib/cashvigil/wineprefix WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
results=/run/cashvigil
cd "$(cat "$results/workdir" 2>/dev/null || echo /)" || exit 1

# A display for the error boxes.
Xvfb :9 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
waited=0
while [ ! -e /tmp/.X11-unix/X9 ] && [ $waited -lt 300 ] && kill -0 $xvfb 2>/dev/null; do
  sleep 0.1; waited=$((waited + 1))
done
if [ -e /tmp/.X11-unix/X9 ]; then export DISPLAY=:9; else echo "guest: no display"; fi

# The wine server runs before the command: one started inside a test would
# inherit ctest's output pipe, and ctest would wait for it forever.
if [ -f "$WINEPREFIX/system.reg" ]; then
  timeout 60 wineserver -p >/dev/null 2>&1 </dev/null
fi

# The times in the log: seconds since the guest's kernel started.
uptime() { cut -d' ' -f1 /proc/uptime; }
echo "guest: $(uptime) s after boot: the command starts"
sh -c "$(cat "$results/command")"
code=$?
echo "guest: $(uptime) s after boot: the command ended with exit code $code"
echo "$code" >"$results/exit-code"
timeout 60 wineserver -k >/dev/null 2>&1 </dev/null
kill $xvfb 2>/dev/null
exit 0
