#!/bin/sh
# Builds the benchmarks (optimised) and runs them all: every build/bin/bench_*
# program (Google Benchmark), then every bench/*/run-*.sh script (hyperfine
# comparisons of whole programs). Figures go to standard output.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -DCASHVIGIL_BUILD_BENCHMARKS=ON
cmake --build build -j "$(nproc)"
for b in build/bin/bench_*; do
  [ -x "$b" ] || continue
  printf '\n==== %s\n' "$b"
  "$b" --benchmark_counters_tabular=true
done
for s in bench/*/run-*.sh; do
  [ -x "$s" ] || continue
  printf '\n==== %s\n' "$s"
  "$s"
done
