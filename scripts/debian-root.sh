#!/usr/bin/env bash
# Builds and tests in a Debian root of another release (CI's Debian 13 part). The root is made once
# with debootstrap from the address this machine's apt sources give for Debian, and kept between
# runs in /var/tmp/vesklive-root-<release> (VESK_DEBIAN_ROOTS for another folder), with what
# scripts/install-deps.sh installed there and the compiler cache in its /root/.cache.
#   sudo scripts/debian-root.sh RELEASE --set-up     a plain clone of this checkout's committed HEAD
#                                                    in the root's /root/vesklive, set up by
#                                                    install-deps.sh and build-portal-wlr.sh there
#   sudo scripts/debian-root.sh RELEASE COMMAND...   COMMAND in that clone, as root with PATH, HOME
#                                                    and TERM only (no locale), in a network
#                                                    namespace that has loopback only
# The second form runs offline and never meets this machine's ports. Needs root (debootstrap,
# chroot, mounts); leaves nothing mounted.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
. "$root/scripts/lib/debian-roots.sh"
release=${1:?release: bookworm, trixie}
shift
[ $# -gt 0 ] || { echo "debian-root.sh: --set-up or a command" >&2; exit 2; }
system=${VESK_DEBIAN_ROOTS:-/var/tmp}/vesklive-root-$release
mirror=$(debian_archive "$(machine_release)")
[ -n "$mirror" ] || { echo "debian-root.sh: no apt source for Debian on this machine" >&2; exit 1; }

make_root "$system" "$release" "$mirror"
refuse_if_mounted "$system"
trap unmount_root EXIT
mount_root "$system" "$root"

if [ "$1" = --set-up ]; then
  rm -rf "$system/root/vesklive"
  in_root "$system" git clone -q /mnt/source /root/vesklive
  in_root "$system" bash -c 'cd /root/vesklive && scripts/install-deps.sh && scripts/build-portal-wlr.sh > /dev/null'
  echo "Debian $(cat "$system/etc/debian_version") ($release) in $system at $(in_root "$system" git -C /root/vesklive log --oneline -1)"
  exit 0
fi
[ -d "$system/root/vesklive" ] || { echo "debian-root.sh: run --set-up first" >&2; exit 1; }
in_root "$system" unshare --net bash -c 'ip link set lo up && cd /root/vesklive && exec "$@"' command "$@"
