#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only the loopback device up: whatever it
# starts can reach this machine's loopback services that it starts itself, and no other host.
# It gets a /tmp of its own too: an X server picks its display number by the sockets in
# /tmp/.X11-unix while its abstract socket lives in the network namespace, and compiles its keymap
# into /tmp, so X servers of two namespaces sharing /tmp take each other's numbers, sockets and
# keymaps. Folders of the old /tmp that the command names (its checkout or build there, its working
# folder) are kept in view.
#   in-private-network.sh COMMAND [ARG...]
set -euo pipefail
flags=(--net --mount)
[ "$(id -u)" -eq 0 ] || flags+=(--map-root-user)
# shellcheck disable=SC2016 # expanded by the inner shell
exec unshare "${flags[@]}" bash -c '
  set -e
  ip link set lo up
  exec 9< /tmp
  mount -t tmpfs -o mode=1777 tmpfs /tmp
  for path in "$PWD" "$0" "$@"; do
    case "$path" in
    /tmp/?*) entry=${path#/tmp/}; entry=${entry%%/*} ;;
    *) continue ;;
    esac
    if [ ! -e "/tmp/$entry" ] && [ -d "/proc/self/fd/9/$entry" ]; then
      mkdir "/tmp/$entry"
      mount --bind --no-canonicalize "/proc/self/fd/9/$entry" "/tmp/$entry"
    fi
  done
  exec 9<&-
  exec "$@"' "$(readlink -f "$0")" "$@"
