#!/bin/sh
# Installs the Debian 12 packages the build needs, and only those missing.
#   scripts/install-deps.sh            what the Linux build, tests and samples need
#   scripts/install-deps.sh --windows  also the mingw-w64 cross compiler, Wine and Xvfb
# Run as root (or with sudo available).
set -eu

packages="build-essential cmake pkg-config git
  openjdk-17-jdk-headless
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libace-dev libicu-dev
  clang libclang-rt-14-dev llvm
  hyperfine"

windows=0
if [ "${1:-}" = "--windows" ]; then
  windows=1
  # 64-bit Wine only: the Windows tests run on an x86-64 build of the same
  # sources, since many machines (CI ones included) cannot execute 32-bit
  # x86 code, which a 32-bit Wine needs.
  packages="$packages g++-mingw-w64-i686-posix g++-mingw-w64-x86-64-posix wine wine64 xvfb locales"
fi

if [ "$(id -u)" -eq 0 ]; then SUDO=""; else SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive

missing=""
for p in $packages; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing="$missing $p"
  fi
done

if [ -n "$missing" ]; then
  echo "Installing:$missing"
  $SUDO apt-get update -qq
  [ -n "$missing" ] && $SUDO apt-get install -y -qq --no-install-recommends $missing >/dev/null
fi

if [ $windows -eq 1 ]; then
  # Wine takes its ANSI code page from the locale: ru_RU.UTF-8 gives code page
  # 1251, which the tests with Cyrillic folders need.
  if ! locale -a 2>/dev/null | grep -qi '^ru_RU\.utf8$'; then
    $SUDO sed -i 's/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^ru_RU.UTF-8 UTF-8' /etc/locale.gen || echo 'ru_RU.UTF-8 UTF-8' | $SUDO tee -a /etc/locale.gen >/dev/null
    $SUDO locale-gen >/dev/null
  fi
fi
exit 0
