#!/bin/sh
# Installs cashvigil_sdk from a build into a temporary prefix, then builds and
# runs the tiny host against that prefix twice: with CMake (find_package) and
# with pkg-config. Nothing of the project's build tree is used by the host.
#   run-install-test.sh <build dir> <this folder> <C++ compiler> [compiler flags]
#                       [<toolchain file> <emulator command...>]
# A Windows build passes its toolchain file, its programs' link flags as the
# compiler flags, and the command that runs Windows programs (Wine): the host
# is then cross-built and run under it, with the installed DLLs (the SDK's two
# and, for 32 bits, the compiler's runtime DLLs) copied beside the host's
# program, as a Windows host ships them.
set -eu
build=$1
here=$2
compiler=$3
flags=${4:-}
toolchain=${5:-}
if [ $# -gt 5 ]; then shift 5; else shift $#; fi
# What remains is the emulator's command.

work=$(mktemp -d "${TMPDIR:-/tmp}/cashvigil-install-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

cmake --install "$build" --prefix "$prefix" --component cashvigil_sdk
find "$prefix" -type f -o -type l | sed "s|^$prefix/|installed: |" | sort

# run_host <host program> <emulator command...>
run_host() {
  host=$1
  shift
  cp "$prefix"/bin/*.dll "$(dirname "$host")/"
  "$@" "$host"
}

echo "== CMake host"
if [ -n "$toolchain" ]; then
  # The toolchain file re-roots package searches into the cross compiler's
  # own tree; the installed package is named directly.
  cmake -S "$here" -B "$work/cmake-host" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -Dcashvigil_sdk_DIR="$prefix/lib/cmake/cashvigil_sdk" >/dev/null
  cmake --build "$work/cmake-host" >/dev/null
  run_host "$work/cmake-host/tiny_host.exe" "$@"
else
  cmake -S "$here" -B "$work/cmake-host" -DCMAKE_PREFIX_PATH="$prefix" \
        -DCMAKE_CXX_COMPILER="$compiler" -DCMAKE_CXX_FLAGS="$flags" >/dev/null
  cmake --build "$work/cmake-host" >/dev/null
  "$work/cmake-host/tiny_host"
fi

echo "== pkg-config host"
pcdir=$(dirname "$(find "$prefix" -name cashvigil_sdk.pc)")
libdir=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=libdir cashvigil_sdk)
if [ -n "$toolchain" ]; then
  mkdir -p "$work/pc-host"
  sdk_flags=$(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs cashvigil_sdk)
  case " $flags " in
    *" -static "*)
      # The C++ runtime linked in (-static): the SDK through its import
      # library, which ld takes only while linking dynamically (-Bdynamic).
      sdk_flags="-Wl,-Bdynamic $sdk_flags -Wl,-Bstatic" ;;
  esac
  # shellcheck disable=SC2086
  "$compiler" -std=c++17 $flags "$here/TinyHost.cpp" -o "$work/pc-host/tiny_host.exe" $sdk_flags
  run_host "$work/pc-host/tiny_host.exe" "$@"
else
  # shellcheck disable=SC2046
  "$compiler" -std=c++17 $flags "$here/TinyHost.cpp" -o "$work/pc-host" \
    $(PKG_CONFIG_PATH=$pcdir pkg-config --cflags --libs cashvigil_sdk) -Wl,-rpath,"$libdir"
  "$work/pc-host"
fi
