#!/bin/sh
# Builds the libFuzzer targets with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer (build-fuzz/) and runs each one for a bounded
# time, as many at once as there are processors.
#   scripts/run-fuzzers.sh [seconds per target] [name pattern]
#   scripts/run-fuzzers.sh --build-only
# The default is 30 seconds each (the test command's bound); give more for a
# longer hunt, e.g. `scripts/run-fuzzers.sh 600`. The pattern (a shell glob)
# picks targets by name, e.g. 'fuzz_lap*'.
#
# Each target starts from its seeds in the repository and keeps what it finds
# in build-fuzz/corpus/<target>/, so later runs go on from there. A crash, a
# sanitizer report, a leak or a hang fails the run; the input that caused it
# is left in build-fuzz/artifacts/ and the target's log in build-fuzz/logs/.
# Installs nothing: scripts/install-deps.sh does.
#   CASHVIGIL_FUZZ_JOBS  targets run at once (default: the number of processors)
set -eu
cd "$(dirname "$0")/.."
build_only=false
if [ "${1:-}" = --build-only ]; then build_only=true; shift; fi
seconds=${1:-30}
pattern=${2:-*}
jobs=${CASHVIGIL_FUZZ_JOBS:-$(nproc)}
out=build-fuzz

cmake -S . -B $out -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
      -DCASHVIGIL_FUZZ=ON -DCASHVIGIL_SANITIZER=address,undefined -DCASHVIGIL_WERROR=ON \
      -DCASHVIGIL_BUILD_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build $out -j "$(nproc)" --target fuzzers
$build_only && exit 0

mkdir -p $out/corpus $out/artifacts $out/logs
list=$out/fuzzers-to-run.txt
: > "$list"
while read -r target seeds; do
  case $target in $pattern) printf '%s %s\n' "$target" "$seeds" >> "$list" ;; esac
done < $out/fuzzers.txt
[ -s "$list" ] || { echo "run-fuzzers.sh: no fuzz target matches '$pattern'"; exit 1; }

# One target: runs it, then prints one line of figures (from libFuzzer's last
# status line and final statistics), or its log's tail when it failed.
run_one() {
  target=$1 seeds=$2 seconds=$3 out=$4
  work=$out/corpus/$target log=$out/logs/$target.log
  mkdir -p "$work"
  status=0
  # The outer timeout only guards against a fuzzer that does not stop.
  timeout $((seconds + 120)) "$out/bin/$target" -max_total_time="$seconds" -timeout=20 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$out/artifacts/$target-" \
    "$work" "$seeds" > "$log" 2>&1 || status=$?
  last=$(grep -E '^#[0-9]+' "$log" | tail -n 1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(printf '%s\n' "$last" | sed -n 's/.* cov: \([0-9]*\).*/\1/p')
  ft=$(printf '%s\n' "$last" | sed -n 's/.* ft: \([0-9]*\).*/\1/p')
  corp=$(printf '%s\n' "$last" | sed -n 's/.* corp: \([0-9]*\).*/\1/p')
  if [ "$status" -eq 0 ]; then
    printf '%-32s ok      %10s runs  cov %-5s ft %-6s corpus %s\n' "$target" "${execs:-?}" "${cov:-?}" "${ft:-?}" "${corp:-?}"
  else
    printf '%-32s FAILED  (exit %s; log %s)\n' "$target" "$status" "$log"
    tail -n 40 "$log" | sed 's/^/    /'
    return 1
  fi
}

printf '\n==== fuzzing: %s s per target, %s at once\n' "$seconds" "$jobs"
failed=0
# Runs the targets in groups of $jobs; each group's results print when done.
set -- $(cat "$list")
while [ $# -gt 0 ]; do
  pids=""
  n=0
  while [ $# -gt 0 ] && [ $n -lt "$jobs" ]; do
    run_one "$1" "$2" "$seconds" "$out" > "$out/logs/$1.summary" 2>&1 &
    pids="$pids $!:$1"
    shift 2
    n=$((n + 1))
  done
  for p in $pids; do
    pid=${p%%:*} target=${p#*:}
    wait "$pid" || failed=1
    cat "$out/logs/$target.summary"
  done
done
[ $failed -eq 0 ] || { echo "run-fuzzers.sh: a fuzz target failed"; exit 1; }
echo "all fuzz targets ran clean"
