#!/bin/sh
# Builds the emulated x86-64 machine that runs the 32-bit Windows programs
# (scripts/guest-run.sh boots it), once, into the cache, and prints its folder
# (the last line on standard output):
#
#   <cache>/guest/<key>/vmlinuz      Debian's linux-image-amd64 kernel (IA32 emulation on)
#                       initrd.img   busybox and the virtio, 9p and ext4 modules;
#                                    its /init mounts the guest's disks and shares
#                                    and runs one command (scripts/guest/init)
#                       root.img     ext4: debootstrap minbase bookworm with 32-bit
#                                    and 64-bit Wine, Xvfb, cmake, ru_RU.UTF-8
#                       prefix.img   ext4: a 64-bit Wine prefix (WINEARCH=win64),
#                                    made once inside the guest by wineboot
#
# Our machines' kernels refuse 32-bit x86 code, so neither 32-bit Wine nor
# Wine's WoW64 mode starts on them; a full-system emulator with its own kernel
# runs both. Nothing is installed into this machine's /boot: the kernel
# package is fetched with apt-get download and unpacked with dpkg -x.
#
# The key: this script, the guest's init and the versions of the packages the
# guest is made of; the prefix's, the scripts that make it. One build at a
# time per cache, under its lock.
#   CASHVIGIL_DEPS_CACHE  the cache folder (default ~/.cache/cashvigil)
#   CASHVIGIL_GUEST_ACCEL see scripts/guest-run.sh (for the prefix's boot)
# Needs (scripts/install-deps.sh --guest installs them): debootstrap, qemu,
# busybox-static, e2fsprogs, cpio, kmod. Runs as root (debootstrap, chroot).
set -eu
self=$(readlink -f "$0")
here=$(dirname "$self")
. "$here/cache.sh"

say() { printf 'build-guest: %s\n' "$*" >&2; }
fail() { say "$*"; exit 1; }

[ "$(id -u)" -eq 0 ] || fail "run as root (debootstrap and chroot need it)"
for tool in debootstrap qemu-system-x86_64 mkfs.ext4 cpio depmod modprobe unshare; do
  command -v "$tool" >/dev/null 2>&1 || [ -x "/usr/sbin/$tool" ] || [ -x "/sbin/$tool" ] \
    || fail "$tool not found (scripts/install-deps.sh --guest)"
done
[ -x /bin/busybox ] || fail "busybox not found (scripts/install-deps.sh --guest)"
PATH=$PATH:/usr/sbin:/sbin

# What goes into the root, beside debootstrap's minbase. Wine: both widths,
# for 32-bit programs on a 64-bit prefix, as on a customer's desktop.
guest_packages="wine wine32:i386 wine64 libwine libwine:i386 fonts-wine xvfb xauth locales cmake procps"
suite=bookworm

# ---- The key -----------------------------------------------------------------
candidate() {
  apt-cache policy "$1" 2>/dev/null | sed -n 's/^ *Candidate: //p' | head -n 1
}
kernel_package=$(apt-cache depends linux-image-amd64 2>/dev/null \
  | sed -n 's/^ *Depends: \(linux-image-[0-9].*-amd64\)$/\1/p' | head -n 1)
[ -n "$kernel_package" ] || fail "apt finds no linux-image-amd64 (apt-get update?)"
versions="$kernel_package=$(candidate "$kernel_package")"
for p in wine xvfb cmake busybox-static debootstrap; do
  v=$(candidate "$p")
  [ -n "$v" ] && [ "$v" != "(none)" ] || fail "apt finds no $p"
  versions="$versions $p=$v"
done
hash=$( { cat "$self" "$here/guest/init"; echo "$versions"; } | sha256sum | cut -c1-12)
# The prefix has a key of its own within the guest's: a change to how it is
# made does not rebuild the root.
prefix_key=$(cat "$here/guest/make-prefix.sh" "$here/guest/inside.sh" | sha256sum | cut -c1-12)
wine_version=$(candidate wine | sed 's/[~+].*//')
key="wine-${wine_version}_${hash}"
dir=$cache/guest/$key

complete() { [ -f "$dir/.complete" ] && [ "$(cat "$dir/prefix.key" 2>/dev/null)" = "$prefix_key" ]; }
if complete; then
  say "the guest from the cache ($dir)"
  echo "$dir"
  exit 0
fi
cache_lock "$cache/guest"
if complete; then
  say "built meanwhile by another run ($dir)"
  echo "$dir"
  exit 0
fi

start=$(date +%s)
work=$dir.build
logs=$work/logs
mkdir -p "$logs" "$dir"
step() {
  # step <name> <seconds> <command...>: the command, time-limited, with its
  # output in logs/<name>.log.
  name=$1; limit=$2; shift 2
  if ! timeout --kill-after=30 "$limit" "$@" >"$logs/$name.log" 2>&1; then
    tail -n 20 "$logs/$name.log" | cut -c1-400 >&2
    fail "step '$name' failed; full log: $logs/$name.log"
  fi
}

# ---- Kernel and initramfs ------------------------------------------------------
if [ ! -f "$dir/initrd.img" ]; then
  say "kernel: $kernel_package (apt-get download, dpkg -x)"
  rm -rf "$work/kernel" "$work/initrd"
  mkdir -p "$work/kernel" "$work/initrd"
  # apt's sandbox user cannot write into root's cache folder.
  (cd "$work/kernel" && step kernel-download 900 apt-get -o APT::Sandbox::User=root download "$kernel_package")
  step kernel-unpack 300 dpkg -x "$work/kernel/$kernel_package"_*.deb "$work/kernel/x"
  kver=${kernel_package#linux-image-}
  kroot=$work/kernel/x
  step depmod 300 depmod -b "$kroot" "$kver"
  # The modules with what they need, in load order (crc32c is ext4's
  # checksum, asked for through the crypto API rather than a symbol).
  modules=$(modprobe -d "$kroot" -S "$kver" --show-depends -a \
              virtio_pci virtio_blk crc32c_generic ext4 9pnet_virtio 9p \
            | sed -n 's/^insmod \([^ ]*\).*/\1/p' | awk '!seen[$0]++')
  [ -n "$modules" ] || fail "no modules found in $kernel_package"
  mkdir -p "$work/initrd/bin" "$work/initrd/lib/modules" "$work/initrd/proc" "$work/initrd/sys" \
           "$work/initrd/dev" "$work/initrd/newroot"
  : >"$work/initrd/modules"
  for m in $modules; do
    cp "$m" "$work/initrd/lib/modules/"
    basename "$m" >>"$work/initrd/modules"
  done
  cp /bin/busybox "$work/initrd/bin/busybox"
  cp "$here/guest/init" "$work/initrd/init"
  chmod 755 "$work/initrd/init"
  (cd "$work/initrd" && find . | cpio -o -H newc --quiet | gzip -1 >"$work/initrd.img")
  cp "$kroot/boot/vmlinuz-$kver" "$dir/vmlinuz"
  mv "$work/initrd.img" "$dir/initrd.img"
fi

# ---- Root image ----------------------------------------------------------------
if [ ! -f "$dir/root.img" ]; then
  # The machine's own mirror (deb822 .sources or a one-line list).
  mirror=$(sed -n 's/^URIs:[[:space:]]*\([^[:space:]]*\/debian\/\{0,1\}\)$/\1/p' /etc/apt/sources.list.d/*.sources 2>/dev/null | head -n 1)
  [ -n "$mirror" ] || mirror=$(sed -n 's/^deb[[:space:]]\{1,\}\(\[[^]]*\][[:space:]]\{1,\}\)\{0,1\}\([^[:space:]]*\/debian\/\{0,1\}\)[[:space:]].*/\2/p' \
                              /etc/apt/sources.list 2>/dev/null | head -n 1)
  [ -n "$mirror" ] || mirror=http://deb.debian.org/debian
  root=$work/root
  rm -rf "$root"
  say "root: debootstrap --variant=minbase $suite from $mirror (minutes)"
  step debootstrap 2400 debootstrap --variant=minbase "$suite" "$root" "$mirror"
  # The machine's apt sources (the deb entries), so the packages come from
  # the same mirror and suites as this machine's.
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    case $(basename "$f") in cashvigil-*) continue ;; esac
    sed -n -e '/^Types:/,/^$/p' "$f" | awk 'BEGIN{RS=""; ORS="\n\n"} /Types: deb( |$)/' \
      >"$root/etc/apt/sources.list.d/$(basename "$f")"
  done
  if [ -f /etc/apt/sources.list ]; then grep '^deb ' /etc/apt/sources.list >"$root/etc/apt/sources.list" || true; fi
  # No daemon starts inside the chroot.
  printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
  chmod 755 "$root/usr/sbin/policy-rc.d"
  say "root: $guest_packages (minutes)"
  # A private mount namespace: /proc and /dev inside the chroot go away with
  # it, on failure too.
  step packages 3600 unshare --mount --propagation private sh -eu -c '
    root=$1; shift
    mount -t proc proc "$root/proc"
    mount --bind /dev "$root/dev"
    mount --bind /dev/pts "$root/dev/pts"
    export DEBIAN_FRONTEND=noninteractive LC_ALL=C
    chroot "$root" dpkg --add-architecture i386
    chroot "$root" apt-get -o Acquire::Check-Valid-Until=false -o Acquire::Check-Date=false update
    chroot "$root" apt-get -o Acquire::Check-Valid-Until=false -o Acquire::Check-Date=false \
      install -y --no-install-recommends "$@"
    sed -i "s/^# *ru_RU.UTF-8 UTF-8/ru_RU.UTF-8 UTF-8/; s/^# *en_US.UTF-8 UTF-8/en_US.UTF-8 UTF-8/" "$root/etc/locale.gen"
    chroot "$root" locale-gen
    chroot "$root" apt-get clean
  ' packages "$root" $guest_packages
  rm -f "$root/usr/sbin/policy-rc.d"
  rm -rf "$root/var/lib/apt/lists/"*
  echo cashvigil-guest >"$root/etc/hostname"
  say "root: $(du -sh "$root" | cut -f1) into an ext4 image"
  # 8 GiB, sparse: the suite's files land on tmpfs, but Wine and the tests
  # write to the (snapshot) root as well.
  step mkfs-root 1200 mkfs.ext4 -q -F -L cashvigil-root -d "$root" "$work/root.img" 8G
  mv "$work/root.img" "$dir/root.img"
  rm -rf "$root"
fi

# ---- Wine prefix, made inside the guest ------------------------------------------
if [ "$(cat "$dir/prefix.key" 2>/dev/null)" != "$prefix_key" ]; then
  rm -f "$dir/prefix.img" "$dir/prefix.key"
  say "prefix: wineboot -i inside the guest (minutes under emulation)"
  step mkfs-prefix 300 mkfs.ext4 -q -F -L cashvigil-prefix "$work/prefix.img" 4G
  # The prefix image is written by this boot only: later boots take it
  # read-only (snapshot), like the root.
  CASHVIGIL_GUEST_DIR=$dir CASHVIGIL_GUEST_PREFIX_RW="$work/prefix.img" \
    "$here/guest-run.sh" --timeout 2400 --no-checkout -- sh /run/cashvigil/make-prefix.sh >&2 \
    || fail "the Wine prefix could not be made inside the guest"
  mv "$work/prefix.img" "$dir/prefix.img"
  echo "$prefix_key" >"$dir/prefix.key"
fi

cat >"$dir/.complete" <<EOF
packages: $versions
built in $(( $(date +%s) - start )) s on $(date -u +%Y-%m-%dT%H:%M:%SZ)
EOF
rm -rf "$work"
say "the guest is ready ($dir, $(du -sh "$dir" | cut -f1) on disk)"
echo "$dir"
