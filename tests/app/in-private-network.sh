#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only the loopback device up: whatever it
# starts can reach this machine's loopback services that it starts itself, and no other host.
# It gets a /tmp of its own too: an X server picks its display number by the lock files and sockets
# in /tmp while its abstract socket lives in the network namespace, so X servers of two namespaces
# sharing one /tmp take each other's numbers and sockets.
#   in-private-network.sh COMMAND [ARG...]
set -euo pipefail
flags=(--net --mount)
[ "$(id -u)" -eq 0 ] || flags+=(--map-root-user)
exec unshare "${flags[@]}" sh -c 'ip link set lo up && mount -t tmpfs -o mode=1777 tmpfs /tmp && exec "$@"' sh "$@"
