#!/usr/bin/env bash
# Runs a command in a network namespace of its own with only the loopback device up: whatever it
# starts can reach this machine's loopback services that it starts itself, and no other host.
#   in-private-network.sh COMMAND [ARG...]
set -euo pipefail
flags=(--net)
[ "$(id -u)" -eq 0 ] || flags+=(--map-root-user)
exec unshare "${flags[@]}" sh -c 'ip link set lo up && exec "$@"' sh "$@"
