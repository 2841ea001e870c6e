#!/bin/sh
# Whole starts of the built launcher (build/bin/launcher, or the program given
# as the first argument) on outsized and bad .lap files, each under
# /usr/bin/time -v: wall time and peak memory. No JVM is found (an empty JVM
# root), so each start ends once its .lap has been read and applied.
#   devzero       the .lap is a link to /dev/zero
#   fifo          the .lap is a FIFO nobody writes to
#   oneline100m   a 100 MB .lap that is one line
#   comments100m  a 100 MB .lap of comment lines
#   joined8m      one logical line of 8 MB of ${X} pieces joined with ^
# Every start is stopped after 60 seconds (exit 124) or at 4 GiB of address
# space, so that an older launcher that reads /dev/zero without end cannot
# take the machine's memory.
set -eu
cd "$(dirname "$0")/../.."
launcher=${1:-build/bin/launcher}
[ -x "$launcher" ] || { echo "run-bad-lap.sh: no launcher at $launcher (build it first)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -m 700 "$work/run" && mkdir "$work/nojvm"

lay_out() {
  mkdir -p "$work/$1/bin"
  cp "$launcher" "$work/$1/bin/launcher"
}
lay_out devzero && ln -s /dev/zero "$work/devzero/bin/launcher.lap"
lay_out fifo && mkfifo "$work/fifo/bin/launcher.lap"
lay_out oneline100m && head -c 104857600 /dev/zero | tr '\0' x > "$work/oneline100m/bin/launcher.lap"
lay_out comments100m && yes '# a comment line of the .lap file, 50 bytes long..' |
  head -c 104857600 > "$work/comments100m/bin/launcher.lap"
lay_out joined8m
{
  echo "runova.error.show.detail=yes"
  echo "-Dbig=^"
  piece=$(printf '${X}%.0s' $(seq 1000))
  i=1
  while [ $i -lt 2097 ]; do echo "$piece^"; i=$((i + 1)); done
  echo "$piece"
} > "$work/joined8m/bin/launcher.lap"

printf '%-14s %-6s %-10s %s\n' case exit wall "peak RSS (kB)"
for c in devzero fifo oneline100m comments100m joined8m; do
  status=0
  XDG_RUNTIME_DIR="$work/run" CASHVIGIL_JVM_ROOT="$work/nojvm" \
    /usr/bin/time -v -o "$work/time.txt" sh -c 'ulimit -v 4194304; exec timeout 60 "$0"' \
    "$work/$c/bin/launcher" > /dev/null 2> "$work/err.txt" < /dev/null || status=$?
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$work/time.txt")
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$work/time.txt")
  printf '%-14s %-6s %-10s %s\n' "$c" "$status" "$wall" "$rss"
done
