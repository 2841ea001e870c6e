#!/bin/sh
# Installs the Debian 12 packages the build needs, and only those missing.
#   scripts/install-deps.sh            what the Linux build, tests and samples need
#   scripts/install-deps.sh --windows  also the mingw-w64 cross compiler, Wine and Xvfb,
#                                      and what cross-building ACE and ICU from
#                                      Debian's source packages needs (deb-src
#                                      entries, dpkg-dev, ICU's native tools)
#   scripts/install-deps.sh --guest    also what building and booting the x86-64
#                                      guest that runs the 32-bit tests needs
#                                      (scripts/build-guest.sh): debootstrap,
#                                      qemu, busybox, e2fsprogs
# Run as root (or with sudo available).
set -eu

packages="build-essential cmake pkg-config git
  openjdk-17-jdk-headless
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libace-dev libicu-dev
  clang libclang-rt-14-dev llvm
  hyperfine abigail-tools ccache libxxhash-dev"

windows=0
guest=0
for arg in "$@"; do
  case $arg in
    --windows) windows=1 ;;
    --guest) guest=1 ;;
    *) echo "usage: $0 [--windows] [--guest]" >&2; exit 2 ;;
  esac
done
if [ $guest -eq 1 ]; then
  # The guest is made from Debian's packages only: its kernel is fetched with
  # apt-get download (nothing is installed into this machine's /boot), its
  # root with debootstrap, its image with mkfs.ext4 -d.
  packages="$packages debootstrap qemu-system-x86 busybox-static e2fsprogs cpio kmod"
fi
if [ $windows -eq 1 ]; then
  # 64-bit Wine only: the Windows tests run on an x86-64 build of the same
  # sources, since many machines (CI ones included) cannot execute 32-bit
  # x86 code, which a 32-bit Wine needs.
  packages="$packages g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 xvfb locales"
  # The C sample host in Microsoft's ABI: clang and llvm (above) with lld's lld-link.
  packages="$packages lld"
  # scripts/build-mingw-deps.sh: Debian's sources of ACE and ICU, unpacked
  # with dpkg-source; ICU's tools (icu-devtools) run natively for its cross
  # build; ACE's makefiles come from MPC (perl).
  packages="$packages dpkg-dev icu-devtools perl make xz-utils"
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

# Waits for another apt or dpkg run (a second build on the machine) instead of failing.
apt_get() { $SUDO apt-get -o DPkg::Lock::Timeout=900 "$@"; }

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  apt_get update -qq
  apt_get install -y -qq --no-install-recommends $missing >/dev/null
fi

if [ $windows -eq 1 ]; then
  # Source packages: "apt-get source" needs deb-src entries beside the deb
  # ones. They are added once, as a file of their own built from the
  # machine's own deb entries (deb822 .sources files or one-line lists).
  if ! apt-cache showsrc libace-dev 2>/dev/null | grep -q '^Package: ace$'; then
    src=/etc/apt/sources.list.d/cashvigil-deb-src.sources
    lines=/etc/apt/sources.list.d/cashvigil-deb-src.list
    if [ ! -f "$src" ] && [ ! -f "$lines" ]; then
      for f in /etc/apt/sources.list.d/*.sources; do
        [ -f "$f" ] || continue
        case $f in "$src") continue ;; esac
        sed -n -e 's/^Types:.*\bdeb\b.*$/Types: deb-src/' -e '/^Types:/,/^$/p' "$f"
        echo
      done | awk 'BEGIN{RS=""; ORS="\n\n"} /Types: deb-src/ && /debian/' | $SUDO tee "$src.tmp" >/dev/null
      if [ -s "$src.tmp" ]; then $SUDO mv "$src.tmp" "$src"; else $SUDO rm -f "$src.tmp"; fi
      if [ ! -f "$src" ]; then
        cat /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null \
          | sed -n 's/^deb \(.*debian.*\)$/deb-src \1/p' | sort -u | $SUDO tee "$lines" >/dev/null
      fi
    fi
    apt_get update -qq
  fi

  # Wine takes its ANSI code page from the locale: ru_RU.UTF-8 gives code page
  # 1251, which the tests with Cyrillic folders need.
  if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf8$'; then
    $SUDO sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
fi
exit 0
