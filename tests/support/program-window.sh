#!/usr/bin/env bash
# Prints the id of a process's visible X window of the given role (WM_WINDOW_ROLE, which the
# program sets in ASCII: the main window's is "main") once it shows; the title is Chinese, and how
# a title reads depends on the locale. The process may be the program or a command that started
# it (strace, unshare): the window belongs to it or to one of its descendants. Fails after the
# timeout.
#   program-window.sh <pid> <role> [seconds]
set -uo pipefail
pid=$1 role=$2 seconds=${3:-30}

# The process and every process it started.
process_tree() {
  local queue=("$pid") next child
  while [ ${#queue[@]} -gt 0 ]; do
    next=${queue[0]}
    queue=("${queue[@]:1}")
    echo "$next"
    for child in $(cat /proc/"$next"/task/*/children 2> /dev/null); do
      queue+=("$child")
    done
  done
}

deadline=$((SECONDS + seconds))
while :; do
  tree=" $(process_tree | tr '\n' ' ') "
  for window in $(xdotool search --onlyvisible --classname '^VeskLive$' 2> /dev/null); do
    properties=$(xprop -id "$window" _NET_WM_PID WM_WINDOW_ROLE 2> /dev/null)
    owner=$(sed -n 's/^_NET_WM_PID(CARDINAL) = \([0-9]*\)$/\1/p' <<< "$properties")
    if [ -n "$owner" ] && [[ $tree == *" $owner "* ]] && grep -q "^WM_WINDOW_ROLE(STRING) = \"$role\"$" <<< "$properties"; then
      echo "$window"
      exit 0
    fi
  done
  kill -0 "$pid" 2> /dev/null || { echo "program-window: process $pid has ended" >&2; exit 1; }
  [ $SECONDS -lt "$deadline" ] || break
  sleep 0.1
done
echo "program-window: no visible window of role $role of process $pid (or its children) after $seconds s" >&2
exit 1
