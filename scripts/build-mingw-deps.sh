#!/bin/sh
# Cross-builds the static ACE and ICU libraries that cashvigil_sdk.dll links,
# for one mingw-w64 target, from Debian's own source packages (apt-get source
# libace-dev icu), and prints the folder that holds them:
#
#   scripts/build-mingw-deps.sh i686-w64-mingw32|x86_64-w64-mingw32
#   -> <cache>/<key>/<triple>/{include,lib}    (the last line on standard output)
#
# The build runs once: the result is kept in a cache folder outside every
# build tree, keyed by the two source package versions, the cross compiler's
# version and this script's own hash, and reused while none of them changes.
#   CASHVIGIL_DEPS_CACHE  the cache folder (default ~/.cache/cashvigil)
#   CASHVIGIL_JOBS        parallel make jobs (default: the number of processors)
#
# What is built:
#   ICU: the part of the common library the SDK links (the list below) and a
#        static data library, with Debian's icu-devtools as the native tools. The data is cut down to what the
#        SDK uses: the converter alias table and the converters of the Windows
#        ANSI code pages windows-1250 to windows-1258 (the ones ICU's default
#        converter picks on Windows; UTF-8 is built into the code). Debian's
#        source package carries ICU's data only prebuilt (data/in/*.dat), so
#        the cut is made with ICU's own package tool, icupkg, before ICU's data
#        build packs the result into libsicudt.a.
#   ACE: the part of the ACE library the SDK links (the list below), with
#        ACE's own make system (MPC's gnuace makefiles, config-win32.h,
#        platform_mingw32.GNU), static; all of ACE's headers are installed.
#
# The two lists name the library members that the SDK's DLL, its tests and
# the stand-in engine's tests pull in when linked against the whole of both
# libraries (the "Archive member included" lines of the link maps, both
# widths), about a third of each library and of its build time. Every
# reference between those members is resolved among them. A new use of ACE
# or ICU that needs another member shows as an undefined reference at the
# Windows link: add the source it names to its list (the list is part of the
# cache key, so the next run rebuilds).
# Consumers compile with ACE_AS_STATIC_LIBS and U_STATIC_IMPLEMENTATION and
# link ACE, then sicuuc, then sicudt (cmake/CashvigilMingwDeps.cmake does).
#
# Needs (scripts/install-deps.sh --windows installs them): deb-src entries in
# apt's sources, dpkg-dev, icu-devtools, the -posix mingw-w64 compilers
# (ICU's C++ needs std::mutex), perl and make. Progress goes to standard error,
# each step's full output to a log beside the build.
set -eu

triple=${1:-}
case $triple in
  i686-w64-mingw32|x86_64-w64-mingw32) ;;
  *) echo "usage: $0 i686-w64-mingw32|x86_64-w64-mingw32" >&2; exit 2 ;;
esac
jobs=${CASHVIGIL_JOBS:-$(nproc)}
cache=${CASHVIGIL_DEPS_CACHE:-${XDG_CACHE_HOME:-${HOME:-/var/cache}/.cache}/cashvigil}
self=$(readlink -f "$0")

say() { printf 'build-mingw-deps: %s\n' "$*" >&2; }
fail() { say "$*"; exit 1; }

cc=$triple-gcc-posix
cxx=$triple-g++-posix
command -v "$cxx" >/dev/null 2>&1 || fail "$cxx not found (scripts/install-deps.sh --windows)"
for tool in dpkg-source makeconv icupkg perl make; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] \
    || fail "$tool not found (scripts/install-deps.sh --windows)"
done

# ---- What is built of each library -----------------------------------------
ace_sources="ACE Addr Atomic_Op Base_Thread_Adapter CDR_Base CDR_Stream Cleanup
Condition_Thread_Mutex Copy_Disabled DLL DLL_Manager Event_Base
Event_Handler Event_Handler_Handle_Timeout_Upcall Flag_Manip
Framework_Component Get_Opt Handle_Set High_Res_Timer INET_Addr IPC_SAP
Init_ACE Lib_Find Log_Category Log_Msg Log_Msg_Backend Log_Msg_IPC
Log_Msg_NT_Event_Log Log_Record Malloc Malloc_Allocator Message_Block
Message_Queue Method_Request Mutex OS_NS_Thread OS_NS_arpa_inet OS_NS_fcntl
OS_NS_signal OS_NS_stdio OS_NS_stdlib OS_NS_string OS_NS_sys_socket
OS_NS_sys_uio OS_NS_time OS_NS_unistd OS_QoS OS_Thread_Adapter Obchunk
Object_Manager Object_Manager_Base Parse_Node Process_Mutex RW_Mutex
RW_Thread_Mutex Reactor Reactor_Impl Reactor_Timer_Interface
Recursive_Thread_Mutex SOCK SOCK_Acceptor SOCK_Connector SOCK_Stream
Service_Config Service_Gestalt Service_Manager Service_Object
Service_Repository Service_Types Shared_Object Sig_Adapter Sig_Handler
Signal Sock_Connect Stack_Trace Stats String_Base_Const Svc_Conf_Lexer
Svc_Conf_y Task Thread_Adapter Thread_Control Thread_Exit Thread_Manager
Thread_Mutex Time_Value WFMO_Reactor"
icu_sources="appendable bytesinkutil bytestream bytestrie charstr cmemory cstring edits
localebuilder locid loclikely locmap patternprops propname putil resource
stringpiece uarrsort ucln_cmn ucmndata ucnv ucnv2022 ucnv_bld ucnv_cb
ucnv_cnv ucnv_ct ucnv_err ucnv_ext ucnv_io ucnv_lmb ucnv_u16 ucnv_u32
ucnv_u7 ucnv_u8 ucnvbocu ucnvhz ucnvisci ucnvlat1 ucnvmbcs ucnvscsu
ucol_swp udata udatamem udataswp uenum uhash uinvchar uloc uloc_keytype
uloc_tag umapfile umath umutex unistr unistr_cnv uobject uresbund uresdata
uscript_props ustr_cnv ustrenum ustrfmt ustring ustrtrns utf_impl util
utrace utrie_swap utypes uvector wintz"
# as_files <suffix> <names>: the names as one line of file names.
as_files() { suffix=$1; shift; printf '%s\n' $* | sed "s/\$/$suffix/" | tr '\n' ' '; }

# ---- The key: source versions, compiler, this script ------------------------
# "apt-get source --print-uris" names the .dsc it would fetch, without fetching.
source_version() {
  apt-get source --print-uris "$1" 2>/dev/null | sed -n "s/^'[^']*' $2_\([^ ]*\)\.dsc .*/\1/p" | head -n 1
}
ace_version=$(source_version libace-dev ace)
icu_version=$(source_version icu icu)
[ -n "$ace_version" ] && [ -n "$icu_version" ] \
  || fail "apt finds no source package of ACE or ICU: deb-src entries missing (scripts/install-deps.sh --windows)"
hash=$( { cat "$self"; "$cxx" --version | head -n 1; } | sha256sum | cut -c1-12)
key="ace-${ace_version}_icu-${icu_version}_${hash}"
prefix=$cache/mingw-deps/$key/$triple

if [ -f "$prefix/.complete" ]; then
  say "$triple: ACE $ace_version, ICU $icu_version from the cache ($prefix)"
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache/mingw-deps"
# One build at a time per cache (a second configure waits, then reuses it).
exec 9>"$cache/mingw-deps/.lock"
flock 9
if [ -f "$prefix/.complete" ]; then
  say "$triple: built meanwhile by another run ($prefix)"
  echo "$prefix"
  exit 0
fi

start=$(date +%s)
work=$cache/mingw-deps/$key/$triple.build
rm -rf "$work" "$prefix"
mkdir -p "$work" "$cache/mingw-deps/sources"
logs=$work/logs
mkdir -p "$logs"
step() {
  # step <name> <command...>: runs the command with its output in logs/<name>.log.
  name=$1; shift
  step_start=$(date +%s)
  if ! "$@" >"$logs/$name.log" 2>&1; then
    tail -n 20 "$logs/$name.log" | cut -c1-400 >&2
    fail "$triple: step '$name' failed after $(( $(date +%s) - step_start )) s; full log: $logs/$name.log"
  fi
  printf '%6d s  %s\n' $(( $(date +%s) - step_start )) "$name" >>"$logs/steps.txt"
}

# ---- Sources: Debian's source packages, fetched once ------------------------
sources=$cache/mingw-deps/sources
if [ ! -f "$sources/ace_$ace_version.dsc" ] || [ ! -f "$sources/icu_$icu_version.dsc" ]; then
  say "fetching Debian's source packages of ACE $ace_version and ICU $icu_version"
  (cd "$sources" && step fetch-sources apt-get source --download-only libace-dev icu)
fi
say "$triple: unpacking the sources"
step unpack-ace dpkg-source --no-check -x "$sources/ace_$ace_version.dsc" "$work/ace"
step unpack-icu dpkg-source --no-check -x "$sources/icu_$icu_version.dsc" "$work/icu"

# ---- ICU: common + static data, cross-built ---------------------------------
icu_start=$(date +%s)
say "$triple: building ICU $icu_version (common library, trimmed data)"
icu_src=$work/icu/source
icu_upstream=$(sed -n 's/^#define U_ICU_VERSION "\(.*\)"/\1/p' "$icu_src/common/unicode/uvernum.h")
icu_major=${icu_upstream%%.*}

# The data, cut with icupkg to the items the SDK needs; ICU's data build then
# packs what data/in holds. The names are the converters behind the aliases
# windows-1250 ... windows-1258 ("uconv -l --canon" lists them).
keep="cnvalias.icu
ibm-5346_P100-1998.cnv
ibm-5347_P100-1998.cnv
ibm-5348_P100-1997.cnv
ibm-5349_P100-1998.cnv
ibm-5350_P100-1998.cnv
ibm-9447_P100-2002.cnv
ibm-9448_X100-2005.cnv
ibm-9449_P100-2002.cnv
ibm-5354_P100-1998.cnv"
dat=$(ls "$icu_src"/data/in/icudt"${icu_major}"l.dat)
printf '%s\n' "$keep" >"$work/icu-data.lst"
mkdir -p "$work/icu-data"
step icu-data-extract icupkg -d "$work/icu-data" -x "$work/icu-data.lst" "$dat"
# The package's name (and its items' prefix) comes from the file's name.
mkdir -p "$work/icu-data-packed"
step icu-data-pack icupkg -s "$work/icu-data" -a "$work/icu-data.lst" new "$work/icu-data-packed/${dat##*/}"
mv "$work/icu-data-packed/${dat##*/}" "$dat"

# ICU's cross build wants a "native build" folder for its tools: Debian's
# icu-devtools (same version) stand in for it.
tools=$work/icu-hosttools
mkdir -p "$tools/config" "$tools/bin"
for t in derb genbrk gencfu gencnval gendict genrb icuexportdata makeconv pkgdata uconv \
         escapesrc genccode gencmn gennorm2 gensprep icupkg; do
  for d in /usr/bin /usr/sbin; do
    if [ -x "$d/$t" ]; then ln -sf "$d/$t" "$tools/bin/$t"; fi
  done
done
cat >"$tools/config/icucross.mk" <<EOF
CROSS_ICU_VERSION=$icu_upstream
TOOLEXEEXT=
TOOLBINDIR=\$(cross_buildroot)/bin
TOOLLIBDIR=\$(cross_buildroot)/lib
INVOKE=
PKGDATA_INVOKE=
EOF
printf '%s\n' 'CURR_FULL_DIR?=$(shell pwd | sed '"'"'s/ /\\\\ /g'"'"')' >"$tools/config/icucross.inc"

icu_build=$work/icu-build
mkdir -p "$icu_build/lib" "$icu_build/bin"
# Separate sections let the DLL's link drop what it does not use.
sections="-ffunction-sections -fdata-sections"
(cd "$icu_build" && step icu-configure env CC="$cc" CXX="$cxx" \
   CFLAGS="-O2 $sections" CXXFLAGS="-O2 $sections" PYTHON=: \
   "$icu_src/configure" --host="$triple" --with-cross-build="$tools" --prefix="$prefix" \
   --enable-static --disable-shared --with-data-packaging=static \
   --disable-tests --disable-samples --disable-extras --disable-layoutex --disable-icuio \
   --disable-tools)
icu_files=$(as_files .cpp $icu_sources)
for f in $icu_files; do grep -qx "$f" "$icu_src/common/sources.txt" || fail "ICU $icu_version has no common/$f"; done
step icu-make-stubdata make -j"$jobs" -C "$icu_build/stubdata"
step icu-make-common make -j"$jobs" -C "$icu_build/common" SOURCES="$icu_files"
step icu-make-data make -j"$jobs" -C "$icu_build/data"
step icu-install-common make -C "$icu_build/common" install SOURCES="$icu_files"
mkdir -p "$prefix/bin" "$prefix/lib"
step icu-install-data make -C "$icu_build/data" install
# On mingw ICU installs its static data library into bin/, for x86-64
# without the "lib" prefix.
for name in libsicudt.a sicudt.a; do
  if [ -f "$prefix/bin/$name" ]; then mv "$prefix/bin/$name" "$prefix/lib/libsicudt.a"; fi
done
rm -rf "$prefix/bin" "$prefix/share" "$prefix/lib/pkgconfig" "$prefix/lib/icu"
[ -f "$prefix/lib/libsicuuc.a" ] && [ -f "$prefix/lib/libsicudt.a" ] || fail "$triple: ICU's libraries are missing"
icu_seconds=$(( $(date +%s) - icu_start ))

# ---- ACE: static, with ACE's own make system --------------------------------
ace_start=$(date +%s)
say "$triple: building ACE $ace_version (static)"
ACE_ROOT=$work/ace
MPC_ROOT=$ACE_ROOT/MPC
export ACE_ROOT MPC_ROOT
echo '#include "ace/config-win32.h"' >"$ACE_ROOT/ace/config.h"
cat >"$ACE_ROOT/include/makeinclude/platform_macros.GNU" <<EOF
CROSS_COMPILE = $triple-
debug = 0
optimize = 1
static_libs_only = 1
inline = 1
include \$(ACE_ROOT)/include/makeinclude/platform_mingw32.GNU
CC  = $cc
CXX = $cxx
DLD = \$(CXX)
LD  = \$(CXX)
# -O2 rather than ACE's -O3: the same code for the SDK's needs, built faster.
OCFLAGS := -O2
OCCFLAGS := -O2
CPPFLAGS += $sections
EOF
(cd "$ACE_ROOT/ace" && step ace-mpc perl "$ACE_ROOT/bin/mpc.pl" -type gnuace ace.mpc)
ace_files=$(as_files .cpp $ace_sources)
for f in $ace_files; do [ -f "$ACE_ROOT/ace/$f" ] || fail "ACE $ace_version has no ace/$f"; done
(cd "$ACE_ROOT/ace" && step ace-make make -f GNUmakefile.ACE -j"$jobs" FILES="$ace_files")
(cd "$ACE_ROOT/ace" && step ace-install make -f GNUmakefile.ACE install FILES="$ace_files" INSTALL_PREFIX="$prefix")
rm -rf "$prefix/share"
[ -f "$prefix/lib/libACE.a" ] || fail "$triple: libACE.a is missing"
ace_seconds=$(( $(date +%s) - ace_start ))

# ---- Done: mark complete, drop the build folder -----------------------------
cat >"$prefix/.complete" <<EOF
ace=$ace_version
icu=$icu_version
icu_upstream=$icu_upstream
compiler=$("$cxx" --version | head -n 1)
icu_seconds=$icu_seconds
ace_seconds=$ace_seconds
EOF
cp "$logs/steps.txt" "$prefix/build-steps.txt"
sed "s/^/build-mingw-deps: $triple: /" "$logs/steps.txt" >&2
rm -rf "$work"
say "$triple: ICU ${icu_seconds}s, ACE ${ace_seconds}s, total $(( $(date +%s) - start ))s -> $prefix"
echo "$prefix"
