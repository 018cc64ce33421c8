#!/usr/bin/env bash
# Runs a command on an X server of its own (1920x1080, depth 24), so tests that show windows, read
# pixels or grab keys run beside each other: no window covers another's, no key is grabbed twice.
#   with-own-display.sh [--tray-host PROGRAM] command [arguments...]
# --tray-host starts PROGRAM on the new display first and waits until it says it holds the tray.
# The server and the tray host end with the command, whichever way it ends.
set -euo pipefail

tray_host=
if [ "${1:-}" = --tray-host ]; then
  tray_host=$2
  shift 2
fi

work=$(mktemp -d)
server_pid=
host_pid=
finish() {
  [ -n "$host_pid" ] && kill "$host_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null
  wait 2>/dev/null
  rm -rf "$work"
}
trap finish EXIT
trap 'exit 143' TERM INT

# -displayfd: the server picks a free display and writes its number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" 2>"$work/xvfb.log" &
server_pid=$!
for _ in $(seq 600); do
  [ -s "$work/display" ] && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.05
done
if ! [ -s "$work/display" ]; then
  echo "with-own-display: Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi
DISPLAY=:$(head -n1 "$work/display")
export DISPLAY

if [ -n "$tray_host" ]; then
  "$tray_host" >"$work/tray" 2>&1 &
  host_pid=$!
  for _ in $(seq 600); do
    grep -q '^holding the tray' "$work/tray" && break
    kill -0 "$host_pid" 2>/dev/null || break
    sleep 0.05
  done
  if ! grep -q '^holding the tray' "$work/tray"; then
    echo "with-own-display: the tray host did not start" >&2
    cat "$work/tray" >&2
    exit 1
  fi
fi

# The command runs as a child (not exec), so the server outlives it and ends after it.
status=0
"$@" || status=$?
exit "$status"
