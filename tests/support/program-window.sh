#!/usr/bin/env bash
# Prints the id of a process's visible X window of the given role (WM_WINDOW_ROLE, which the
# program sets in ASCII: the main window's is "main") once it shows; the title is Chinese, and how
# a title reads depends on the locale. Fails after the timeout.
#   program-window.sh <pid> <role> [seconds]
set -uo pipefail
pid=$1 role=$2 seconds=${3:-30}
deadline=$((SECONDS + seconds))
while :; do
  for window in $(xdotool search --onlyvisible --pid "$pid" 2> /dev/null); do
    if xprop -id "$window" WM_WINDOW_ROLE 2> /dev/null | grep -q "= \"$role\"$"; then
      echo "$window"
      exit 0
    fi
  done
  kill -0 "$pid" 2> /dev/null || { echo "program-window: process $pid has ended" >&2; exit 1; }
  [ $SECONDS -lt "$deadline" ] || break
  sleep 0.1
done
echo "program-window: no visible window of role $role of process $pid after $seconds s" >&2
exit 1
