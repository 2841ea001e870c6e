# Sourced by the scripts that build something once per machine into the
# shared cache (scripts/build-mingw-deps.sh, scripts/build-guest.sh) and by
# the README's two commands (the compiler cache).
#   CASHVIGIL_DEPS_CACHE  the cache folder (default ~/.cache/cashvigil)
cache=${CASHVIGIL_DEPS_CACHE:-${XDG_CACHE_HOME:-${HOME:-/var/cache}/.cache}/cashvigil}

# cache_lock <folder>: holds <folder>/.lock on file descriptor 9 until the
# script ends, so that a second build of the same thing waits, then reuses it.
cache_lock() {
  mkdir -p "$1"
  exec 9>"$1/.lock"
  flock 9
}

# cache_prune <kept folder> [<other name to keep>...]: removes the folders
# beside <kept folder> (other keys' builds, left behind when a package
# version or a script changed; a guest takes about 3 GB), keeping the logs
# and the names given. Only when no build holds the lock of their parent:
# a run that is building one of them is left alone.
cache_prune() {
  kept=$1; shift
  parent=$(dirname "$kept")
  [ -d "$kept" ] && [ -d "$parent" ] || return 0
  (
    flock -n 8 || exit 0
    for d in "$parent"/*/; do
      d=${d%/}
      name=$(basename "$d")
      case $name in "$(basename "$kept")"|logs) continue ;; esac
      for other in "$@"; do [ "$name" = "$other" ] && continue 2; done
      printf 'cache: removing %s (%s)\n' "$d" "$(du -sh "$d" 2>/dev/null | cut -f1)"
      rm -rf "$d"
    done
  ) 8>"$parent/.lock"
}

# use_ccache <checkout>: compiles through ccache where it is installed, its
# cache in <cache>/ccache, paths taken relative to the checkout: a new clone,
# and the test command after the main job, compile only what changed.
use_ccache() {
  command -v ccache >/dev/null 2>&1 || return 0
  export CMAKE_C_COMPILER_LAUNCHER=ccache CMAKE_CXX_COMPILER_LAUNCHER=ccache
  export CCACHE_DIR="${CCACHE_DIR:-$cache/ccache}" CCACHE_BASEDIR="$1" CCACHE_NOHASHDIR=true
  export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-4G}"
}
