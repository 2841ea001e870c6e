#!/bin/sh
# Start-up cost of the launcher: the launcher's whole run (its .lap, JVM
# selection, libjvm.so, the JVM, a main that prints one line) against
# `java -cp ... Hello` with the same JVM and the same options, paired in one
# hyperfine run. Target: median ratio launcher/java <= 1.05.
#   bench/launcher/run-startup.sh [build folder, default build]
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build}
launcher_bin=$build/bin/launcher
hello_jar=$build/bench/launcher/hello.jar
for f in "$launcher_bin" "$hello_jar"; do
  [ -e "$f" ] || { echo "missing $f: build first (cmake --build $build)" >&2; exit 1; }
done

java_bin=$(readlink -f "$(command -v java)")
java_home=$(dirname "$(dirname "$java_bin")")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/app/bin" "$work/app/lib" "$work/runtime"
chmod 700 "$work/runtime"
cp "$launcher_bin" "$work/app/bin/launcher"
cp "$hello_jar" "$work/app/lib/hello.jar"
# The launcher is given the same JVM as `java` (no registry search needed).
cat > "$work/app/bin/launcher.lap" <<LAP
runova.main.class=Hello
runova.java.home.path=$java_home
runova.classpath.jars.dir=\${SELF_HOME}/lib
-Xmx64m
-Xshare:auto
LAP

export XDG_RUNTIME_DIR="$work/runtime"
"$work/app/bin/launcher" >/dev/null || { echo "the launcher does not run" >&2; exit 1; }

hyperfine -N --warmup 5 --runs "${RUNS:-40}" --export-csv "$work/startup.csv" \
  -n launcher "$work/app/bin/launcher" \
  -n java "$java_bin -Xmx64m -Xshare:auto -cp $work/app/lib/hello.jar Hello"

# CSV columns: command,mean,stddev,median,user,system,min,max
# On a busy machine the wall-clock medians wander; the CPU time (user +
# system, mean) is the steadier second opinion.
awk -F, '$1 == "launcher" { l = $4; lc = $5 + $6 } $1 == "java" { j = $4; jc = $5 + $6 }
  END { printf "median launcher %.1f ms, java %.1f ms, ratio %.3f (target <= 1.05)\n",
        l * 1000, j * 1000, l / j
        printf "cpu    launcher %.1f ms, java %.1f ms, ratio %.3f\n",
        lc * 1000, jc * 1000, lc / jc }' "$work/startup.csv"
