#!/bin/sh
# Ctrl+C to launcher.exe under Wine. A windowed program started straight from
# Linux has no console, so the launcher is started by console_runner.exe,
# whose console it shares, and its own Wine process gets SIGINT, which Wine
# delivers as CTRL_C_EVENT.
#   - trapping on: the event reaches initiateExit(0) of the main class, main
#     returns, the JVM is destroyed and the launcher ends with 0;
#   - trapping off: the default handling ends the launcher inside main, and
#     initiateExit is never called.
# Usage: ctrl-c-test.sh <folder of launcher.exe> <command that runs a Windows program...>
set -eu
bin=$(cd "$1" && pwd); shift
work=$(cd "$bin/.." && pwd)/ctrl-c-test
rm -rf "$work"
mkdir -p "$work/app/bin" "$work/jre/bin/client"
cp "$bin/launcher.exe" "$work/app/bin/"
cp "$bin/win32-test-dlls/jvm/jvm.dll" "$work/jre/bin/client/"
cp "$bin/win32-test-dlls/cvtest_base.dll" "$work/jre/bin/"

# The command that starts a Windows program, as a script of its own, since
# the functions below have positional parameters of their own.
run_windows=$work/run-windows.sh
{
  echo '#!/bin/sh'
  printf 'exec'
  for word in "$@"; do printf " '%s'" "$word"; done
  echo ' "$@"'
} > "$run_windows"
chmod +x "$run_windows"

windows() { printf 'Z:%s' "$(printf '%s' "$1" | tr / '\\')"; }
w=$(windows "$work")
export CASHVIGIL_TEST_JVM_SCRIPT="$w\\script.txt"
fail() { echo "FAILED: $*"; [ -f "$work/record.txt" ] && cat "$work/record.txt"; exit 1; }

run_case() {  # <trapping switch>
  rm -f "$work/record.txt" "$work/record.txt.main"
  printf 'runova.main.class=com.example.Main\r\nrunova.trap.console.ctrl=%s\r\nrunova.java.home.path=%s\\jre\r\n' \
    "$1" "$w" > "$work/app/bin/launcher.lap"
  printf 'record=%s\\record.txt\nmainWaitsForInitiateExit=1\n' "$w" > "$work/script.txt"

  timeout 120 "$run_windows" "$bin/console_runner.exe" "$w\\app\\bin\\launcher.exe" </dev/null &
  runner=$!
  waited=0
  while [ ! -f "$work/record.txt.main" ] && [ $waited -lt 300 ]; do sleep 0.1; waited=$((waited + 1)); done
  [ -f "$work/record.txt.main" ] || { kill "$runner" 2>/dev/null; fail "main never ran"; }
  pid=$(pgrep -f '^[A-Z]:.*ctrl-c-test.app.bin.launcher\.exe' | head -n 1)
  [ -n "$pid" ] || { kill "$runner" 2>/dev/null; fail "no launcher process"; }
  kill -INT "$pid"
  code=0
  wait "$runner" || code=$?
  echo "trapping $1: exit code $code"
}

run_case yes
[ "$code" -eq 0 ] || fail "trapping on: exit code $code, not 0"
grep -qx 'initiateExit=0' "$work/record.txt" || fail "trapping on: initiateExit(0) was not called"
grep -qx 'method=initiateExit(I)V' "$work/record.txt" || fail "trapping on: no lookup of initiateExit(I)V"
grep -qx 'destroys=1' "$work/record.txt" || fail "trapping on: the JVM was not destroyed"

# The default handling ends the process inside main (Wine reports the exit
# code of a process ended so as 0, Windows as 0xC000013A).
run_case no
[ "$code" -ne 124 ] || fail "trapping off: the launcher did not end"
grep -qx 'mainCalls=1' "$work/record.txt" || fail "trapping off: main was not running"
grep -qx 'destroys=0' "$work/record.txt" || fail "trapping off: main returned normally"
! grep -q '^initiateExit=' "$work/record.txt" || fail "trapping off: initiateExit was called"
! grep -q '^method=initiateExit' "$work/record.txt" || fail "trapping off: initiateExit was looked up"

rm -rf "$work"
echo "Ctrl+C: passed"
