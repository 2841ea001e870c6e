# Sourced by the scripts that build something once per machine into the
# shared cache (scripts/build-mingw-deps.sh, scripts/build-guest.sh).
#   CASHVIGIL_DEPS_CACHE  the cache folder (default ~/.cache/cashvigil)
cache=${CASHVIGIL_DEPS_CACHE:-${XDG_CACHE_HOME:-${HOME:-/var/cache}/.cache}/cashvigil}

# cache_lock <folder>: holds <folder>/.lock on file descriptor 9 until the
# script ends, so that a second build of the same thing waits, then reuses it.
cache_lock() {
  mkdir -p "$1"
  exec 9>"$1/.lock"
  flock 9
}
