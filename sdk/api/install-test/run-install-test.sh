#!/bin/sh
# Installs cashvigil_sdk from a build into a temporary prefix, then builds and
# runs the tiny host against that prefix twice: with CMake (find_package) and
# with pkg-config. Nothing of the project's build tree is used by the host.
#   run-install-test.sh <build dir> <this folder> <C++ compiler> [compiler flags]
set -eu
build=$1
here=$2
compiler=$3
flags=${4:-}

work=$(mktemp -d "${TMPDIR:-/tmp}/cashvigil-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" --component cashvigil_sdk
find "$prefix" -type f -o -type l | sed "s|^$prefix/|installed: |" | sort

echo "== CMake host"
cmake -S "$here" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
cmake --build "$work/cmake-host" >/dev/null
"$work/cmake-host/tiny_host"

echo "== pkg-config host"
pcdir=$(dirname "$(find "$prefix" -name cashvigil_sdk.pc)")
libdir=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=libdir cashvigil_sdk)
# shellcheck disable=SC2046
"$compiler" -std=c++17 $flags "$here/TinyHost.cpp" -o "$work/pc-host" \
  $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs cashvigil_sdk) -Wl,-rpath,"$libdir"
"$work/pc-host"
