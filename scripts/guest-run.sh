#!/bin/sh
# Boots the x86-64 guest of scripts/build-guest.sh (building it first when the
# cache has none), runs one command inside it, and exits with that command's
# exit code; its output comes out on standard output as it runs.
#
#   scripts/guest-run.sh [--timeout <seconds>] [--no-checkout] -- <command...>
#
# Inside, the command runs under sh as root, in the current folder's path:
# the checkout (this script's repository) is shared over 9p at the same path
# as here, so build trees and their ctest files work unchanged. 9p is for
# sources, logs and results only: Wine reads a program mapped from it as
# zeros past its first pages, so programs and DLLs must be copied onto the
# guest's own disk (/tmp is a tmpfs) before they run; scripts/guest/local-copy.sh
# does that for a folder (a build tree). The root and the Wine prefix
# (/var/lib/cashvigil/wineprefix, WINEARCH=win64) are booted as snapshots:
# what the command writes there is gone with the guest. Xvfb runs as DISPLAY.
#
# The guest powers itself off when the command ends; past the time limit
# (default 1200 s) the emulator is ended by its PID, and so it is on an
# interrupt. Nothing is left running.
#
# Everything the guest prints (the command's output, Wine's, the guest's own
# lines) is also kept in a log, <cache>/guest/logs/<time>-<command>.log (the
# newest 30 are kept), whose name is printed at the end; when the command
# fails or does not finish, the log's last lines are printed again on
# standard error with the time of each step, so a failure in a background
# build or a long test log still says why.
#   CASHVIGIL_GUEST_LOG    the log's file name instead
#   CASHVIGIL_GUEST_NAME   the command's name in the log's file name
#   CASHVIGIL_GUEST_ACCEL  tcg (default) or kvm (KVM, falling back to TCG
#                          where KVM cannot be opened)
#   CASHVIGIL_GUEST_MEMORY guest memory in MiB (default 3072)
#   CASHVIGIL_GUEST_DIR    a guest folder to boot instead of the cache's
set -eu
self=$(readlink -f "$0")
here=$(dirname "$self")
checkout=$(dirname "$here")
. "$here/cache.sh"

say() { printf 'guest-run: %s\n' "$*" >&2; }
fail() { say "$*"; exit 1; }

limit=1200
share_checkout=1
while [ $# -gt 0 ]; do
  case $1 in
    --timeout) limit=$2; shift 2 ;;
    --no-checkout) share_checkout=0; shift ;;
    --) shift; break ;;
    *) break ;;
  esac
done
[ $# -gt 0 ] || { echo "usage: $0 [--timeout <seconds>] [--no-checkout] -- <command...>" >&2; exit 2; }

case $checkout in
  *[!A-Za-z0-9_./-]*) fail "the checkout's path '$checkout' has characters the guest's command line cannot carry" ;;
esac
workdir=$(pwd)
if [ $share_checkout -eq 0 ]; then
  workdir=/
else
  case $workdir in
    "$checkout"|"$checkout"/*) ;;
    *) fail "run from inside the checkout ($checkout)" ;;
  esac
fi

guest=${CASHVIGIL_GUEST_DIR:-}
if [ -z "$guest" ]; then
  guest=$("$here/build-guest.sh" | tail -n 1) || fail "no guest (scripts/build-guest.sh failed)"
fi
prefix_disk=${CASHVIGIL_GUEST_PREFIX_RW:-$guest/prefix.img}
for f in "$guest/vmlinuz" "$guest/initrd.img" "$guest/root.img" "$prefix_disk"; do
  [ -f "$f" ] || fail "$f missing (scripts/build-guest.sh)"
done
if [ -n "${CASHVIGIL_GUEST_PREFIX_RW:-}" ]; then prefix_snapshot=off; else prefix_snapshot=on; fi

# TCG by default: it runs everywhere, and the suite's time budget is set by
# it. KVM is asked for only on request, since a /dev/kvm that opens is no
# proof that a stock kernel boots on it (a nested, paravirtualized KVM hangs
# it before its first line).
case ${CASHVIGIL_GUEST_ACCEL:-tcg} in
  tcg) accel="-accel tcg" ;;
  kvm) accel="-accel kvm -accel tcg" ;;
  *) fail "CASHVIGIL_GUEST_ACCEL must be tcg or kvm" ;;
esac

# The log: named after the command's script (or first word), newest 30 kept.
name=$1
for arg in "$@"; do
  case $arg in sh|-c|-e|-eu) continue ;; esac
  name=$arg; break
done
# A script given to sh -c: its first word (the text may begin with a newline).
name=$(printf '%s\n' "$name" | tr -s ' \t\n' '\n\n\n' | sed -n '/./{p;q;}')
name=$(printf '%s' "$(basename "${name:-command}")" | tr -c 'A-Za-z0-9_.-' '_' | cut -c1-40)
name=${CASHVIGIL_GUEST_NAME:-$name}
log=${CASHVIGIL_GUEST_LOG:-$cache/guest/logs/$(date -u +%Y%m%d-%H%M%S)-$$-${name%.sh}.log}
mkdir -p "$(dirname "$log")"
: >"$log"
if [ -z "${CASHVIGIL_GUEST_LOG:-}" ]; then
  ls -1t "$cache/guest/logs/"*.log 2>/dev/null | tail -n +31 | while read -r old; do rm -f "$old"; done
fi
print_tail() {
  say "the last lines the guest printed (all of them in $log):"
  tail -n 40 "$log" | cut -c1-400 | sed 's/^/  | /' >&2
}

results=$(mktemp -d "${TMPDIR:-/tmp}/cashvigil-guest.XXXXXX")
qemu_pid=""
cleanup() {
  # $qemu_pid is timeout's, which passes the signal on to the emulator.
  if [ -n "$qemu_pid" ] && kill -0 "$qemu_pid" 2>/dev/null; then
    kill -TERM "$qemu_pid" 2>/dev/null || true
    waited=0
    while kill -0 "$qemu_pid" 2>/dev/null && [ $waited -lt 300 ]; do sleep 0.1; waited=$((waited + 1)); done
  fi
  rm -rf "$results"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

cp "$here/guest/inside.sh" "$here/guest/make-prefix.sh" "$here/guest/local-copy.sh" "$results/"
# The command, quoted for the guest's sh.
for arg in "$@"; do
  printf "'%s' " "$(printf '%s' "$arg" | sed "s/'/'\\\\''/g")"
done >"$results/command"
echo "$workdir" >"$results/workdir"

append="console=ttyS0 quiet loglevel=3 panic=-1 rw"
set -- -virtfs "local,path=$results,mount_tag=results,security_model=none,id=results"
if [ $share_checkout -eq 1 ]; then
  append="$append cashvigil.checkout=$checkout"
  set -- "$@" -virtfs "local,path=$checkout,mount_tag=checkout,security_model=none,id=checkout"
fi

start=$(date +%s)
say "booting ($accel, ${CASHVIGIL_GUEST_MEMORY:-3072} MiB, 2 processors, at most $limit s)"
# shellcheck disable=SC2086 # $accel is two words on purpose
# The time limit: timeout ends the emulator by its PID (and kills it 20 s
# later if it still runs).
timeout --kill-after=20 "$limit" \
  qemu-system-x86_64 $accel -smp 2 -m "${CASHVIGIL_GUEST_MEMORY:-3072}" \
  -nodefaults -no-user-config -display none -no-reboot \
  -chardev "stdio,id=console,logfile=$log" -serial chardev:console -monitor none \
  -kernel "$guest/vmlinuz" -initrd "$guest/initrd.img" -append "$append" \
  -drive "file=$guest/root.img,format=raw,if=virtio,snapshot=on" \
  -drive "file=$prefix_disk,format=raw,if=virtio,snapshot=$prefix_snapshot" \
  "$@" </dev/null &
qemu_pid=$!
status=0
wait "$qemu_pid" || status=$?
qemu_pid=""
[ $status -ne 124 ] || say "past $limit s: the guest was ended"

say "the guest ran $(( $(date +%s) - start )) s; its log: $log"
if [ ! -f "$results/exit-code" ]; then
  print_tail
  fail "the command did not finish (emulator exit status $status)"
fi
code=$(cat "$results/exit-code")
[ "$code" -eq 0 ] || { print_tail; say "the command ended with exit code $code"; }
exit "$code"
