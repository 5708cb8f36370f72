#!/usr/bin/env bash
# Tries a built package as an administrator would on a clean Debian 12:
# debootstraps a bookworm tree into DIR once (a few hundred MB; needs
# debootstrap and root), installs the .deb there with apt (recommends left
# out), makes a user's database with zire-setup, starts zire offscreen and
# stops it with SIGTERM, then checks the exit status and the INI file.
#   packaging/check-in-chroot.sh build/zire_1.2.2_amd64.deb /var/tmp/bookworm
set -euo pipefail
deb="$(realpath "${1:?usage: check-in-chroot.sh PACKAGE.deb DIR}")"
root="${2:?usage: check-in-chroot.sh PACKAGE.deb DIR}"

[ -x "$root/usr/bin/apt-get" ] || debootstrap --variant=minbase bookworm "$root" http://deb.debian.org/debian
mountpoint -q "$root/proc" || mount -t proc proc "$root/proc"
trap 'umount "$root/proc" 2>/dev/null || true' EXIT
cp /etc/resolv.conf "$root/etc/resolv.conf"
cp "$deb" "$root/root/zire.deb"
chroot "$root" bash -c 'apt-get update -q >/dev/null &&
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends /root/zire.deb >/dev/null'
chroot "$root" bash -c 'id op >/dev/null 2>&1 || useradd -m op'
chroot "$root" su op -c 'set -e; cd ~
  zire --version
  rm -rf ~/.local/share/Zire ~/.config/Zire
  zire-setup
  QT_QPA_PLATFORM=offscreen zire >/tmp/zire-out.txt 2>&1 & pid=$!
  sleep 8; kill -0 $pid
  kill -TERM $pid; rc=0; wait $pid || rc=$?
  [ $rc -eq 0 ] || { echo "zire ended with $rc"; cat /tmp/zire-out.txt; exit 1; }
  grep -q "^SkinName=" ~/.config/Zire/zire.ini || { echo "INI not saved"; exit 1; }
  ls /usr/lib/x86_64-linux-gnu/qt6/plugins/platforms/libqxcb.so >/dev/null
  echo "zire stopped by SIGTERM with status 0; INI saved"'
