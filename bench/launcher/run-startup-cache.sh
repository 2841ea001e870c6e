#!/bin/sh
# The start-up cache (runova.startup.cache=auto) on a class-heavy
# application this script builds itself: 3,000 small classes loaded and
# initialised at start, plus XML parsing, logging, java.time, regular
# expressions and streams (compiled with JDK 17's javac, so it runs on every
# JDK here). Per JDK (17, and 25 where installed), one paired hyperfine run
# of four commands with the same JVM and options:
#   java      java -cp app.jar app.Main
#   off       the launcher, runova.startup.cache=off (the default)
#   warm      the launcher, runova.startup.cache=auto, its entry written
#   training  the launcher, runova.startup.cache=auto, the cache emptied
#             before each run: the start that lists its classes, measured
#             to the launcher's own end (what the user waits for); the
#             builder it leaves makes the archive in the background, and
#             the next run is prepared only once that builder has ended
# Targets: warm <= 0.6x java on JDK 17 and <= 0.3x on JDK 25; training
# <= 1.3x java; off <= 1.02x java.
#   bench/launcher/run-startup-cache.sh [build folder, default build]
set -eu
cd "$(dirname "$0")/../.."
build=${1:-build}
launcher_bin=$build/bin/launcher
[ -x "$launcher_bin" ] || { echo "missing $launcher_bin: build first (cmake --build $build)" >&2; exit 1; }
jdk17=/usr/lib/jvm/java-17-openjdk-amd64
[ -x "$jdk17/bin/javac" ] || { echo "missing $jdk17 (openjdk-17-jdk-headless)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$work/src/app" "$work/classes" "$work/runtime"
chmod 700 "$work/runtime"

# ---- The application -------------------------------------------------------
classes=${CLASSES:-3000}
awk -v n="$classes" -v dir="$work/src/app" 'BEGIN {
  for (i = 0; i < n; i++) {
    f = sprintf("%s/C%04d.java", dir, i)
    printf "package app;\n" > f
    printf "public final class C%04d implements java.util.function.IntUnaryOperator {\n", i > f
    printf "    static final String NAME = \"c\" + %d;\n", i > f
    printf "    static final int[] TABLE = {%d, %d, %d};\n", i, i * 3, i * 7 > f
    printf "    public int applyAsInt(int x) { return x * 31 + NAME.length() + TABLE[x %% 3]; }\n" > f
    printf "}\n" > f
    close(f)
  }
}'
cat > "$work/src/app/Main.java" <<JAVA
package app;

import java.io.ByteArrayInputStream;
import java.nio.charset.StandardCharsets;
import java.time.LocalDate;
import java.time.format.DateTimeFormatter;
import java.util.function.IntUnaryOperator;
import java.util.logging.Level;
import java.util.logging.Logger;
import java.util.regex.Pattern;
import java.util.stream.Collectors;
import java.util.stream.IntStream;
import javax.xml.parsers.DocumentBuilderFactory;

public final class Main {
    private static final Logger LOG = Logger.getLogger("app");

    private Main() {
    }

    public static void main(String[] args) throws Exception {
        long sum = 0;
        for (int i = 0; i < $classes; i++) {
            Class<?> type = Class.forName(String.format("app.C%04d", i));
            IntUnaryOperator op = (IntUnaryOperator) type.getDeclaredConstructor().newInstance();
            sum += op.applyAsInt(i);
        }
        String xml = "<config><desk id=\"1\" kind=\"FRONTOL\"/><desk id=\"2\" kind=\"ATOL\"/></config>";
        int desks = DocumentBuilderFactory.newInstance().newDocumentBuilder()
            .parse(new ByteArrayInputStream(xml.getBytes(StandardCharsets.UTF_8)))
            .getElementsByTagName("desk").getLength();
        LOG.log(Level.FINE, "desks {0}", desks);
        String date = LocalDate.of(2026, 1, 2).format(DateTimeFormatter.ISO_LOCAL_DATE);
        boolean matches = Pattern.compile("^[0-9]{4}-[0-9]{2}-[0-9]{2}\$").matcher(date).matches();
        String evens = IntStream.range(0, 10).filter(x -> x % 2 == 0).mapToObj(Integer::toString)
            .collect(Collectors.joining(","));
        System.out.println("sum=" + sum + " desks=" + desks + " date=" + matches + " evens=" + evens);
    }
}
JAVA
find "$work/src" -name '*.java' > "$work/sources.txt"
"$jdk17/bin/javac" -d "$work/classes" @"$work/sources.txt"
mkdir -p "$work/lib"
"$jdk17/bin/jar" cf "$work/lib/app.jar" -C "$work/classes" .

export XDG_RUNTIME_DIR="$work/runtime"
# Never the user's own cache folder.
export XDG_CACHE_HOME="$work/xdg-cache"

# Waits until no builder of the application's launcher runs any more.
settle() {
  while pgrep -f -x -- "$1 --cashvigil-startup-cache-builder" >/dev/null; do sleep 0.1; done
}

# ---- One paired run per JDK -------------------------------------------------
measure() {
  name=$1 home=$2 warm_target=$3
  for mode in off auto; do
    app=$work/$name-$mode
    mkdir -p "$app/bin"
    cp "$launcher_bin" "$app/bin/launcher"
    cat > "$app/bin/launcher.lap" <<LAP
runova.main.class=app.Main
runova.java.home.path=$home
-Djava.class.path=$work/lib/app.jar
runova.startup.cache=$mode
runova.startup.cache.dir=$work/cache-$name
LAP
  done
  expected=$("$home/bin/java" -cp "$work/lib/app.jar" app.Main)
  auto=$work/$name-auto/bin/launcher
  for mode in off auto; do
    got=$("$work/$name-$mode/bin/launcher")
    [ "$got" = "$expected" ] || { echo "$name $mode prints '$got', java '$expected'" >&2; exit 1; }
  done
  # The warm runs use the entry the builder of that training start wrote.
  settle "$auto"
  ls "$work/cache-$name"/*.entry >/dev/null 2>&1 || { echo "$name: no entry was written" >&2; exit 1; }
  got=$("$auto")
  [ "$got" = "$expected" ] || { echo "$name warm prints '$got', java '$expected'" >&2; exit 1; }
  printf '\n---- %s (%s), %s classes\n' "$name" "$home" "$classes"
  du -sh "$work/cache-$name" | awk '{ print "cache folder: " $1 }'
  hyperfine -N --warmup 3 --runs "${RUNS:-10}" --export-csv "$work/$name.csv" \
    --prepare true --prepare true --prepare true \
    --prepare "sh -c 'while pgrep -f -x -- \"$auto --cashvigil-startup-cache-builder\" >/dev/null; do sleep 0.1; done; rm -rf $work/cache-$name'" \
    -n java "$home/bin/java -cp $work/lib/app.jar app.Main" \
    -n off "$work/$name-off/bin/launcher" \
    -n warm "$work/$name-auto/bin/launcher" \
    -n training "$work/$name-auto/bin/launcher"
  settle "$auto"
  # CSV columns: command,mean,stddev,median,user,system,min,max
  awk -F, -v name="$name" -v warm_target="$warm_target" '
    NR > 1 { median[$1] = $4 }
    END {
      j = median["java"]
      printf "%s medians: java %.0f ms, off %.0f ms, warm %.0f ms, training %.0f ms\n", name,
        j * 1000, median["off"] * 1000, median["warm"] * 1000, median["training"] * 1000
      printf "%s ratios to java: off %.3f (target <= 1.02), warm %.3f (target <= %s), training %.3f (target <= 1.3)\n",
        name, median["off"] / j, median["warm"] / j, warm_target, median["training"] / j
    }' "$work/$name.csv"
}

measure jdk17 "$jdk17" 0.6
jdk25=/usr/lib/jvm/temurin-25-jdk-amd64
if [ -x "$jdk25/bin/java" ]; then
  measure jdk25 "$jdk25" 0.3
else
  echo "JDK 25 is not installed ($jdk25): its figures are skipped"
fi
