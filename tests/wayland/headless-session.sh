#!/usr/bin/env bash
# Runs a command inside a private headless Wayland desktop: a D-Bus session with PipeWire and
# WirePlumber, sway on its headless backend with software rendering, and the desktop portal with its
# wlroots backend set to share HEADLESS-1 without asking. Two 1280x720 outputs side by side: the
# test client (app id VeskColourClient) goes to HEADLESS-1, what is shared; VeskLive
# (com.vesklive.VeskLive) to HEADLESS-2, where screenshots see its preview. The command sees
# WAYLAND_DISPLAY, SWAYSOCK, XDG_RUNTIME_DIR and the session bus.
#   headless-session.sh PORTAL_WLR_BINARY COMMAND [ARG...]
# The portal backend binary is the one scripts/build-portal-wlr.sh builds (Debian's, patched to
# cast from shared memory when the compositor has no GPU).
set -euo pipefail

if [ -z "${VESK_IN_SESSION_BUS:-}" ]; then
  exec env VESK_IN_SESSION_BUS=1 dbus-run-session -- "$0" "$@"
fi

portal_wlr=$1
shift

session=$(mktemp -d /tmp/vesk-wayland.XXXXXX)
chmod 0755 "$session"
runtime=$session/runtime
mkdir -m 0700 "$runtime" "$session/config" "$session/config/xdg-desktop-portal-wlr"
pids=()
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
  done
  wait 2>/dev/null || true
  rm -rf "$session"
}
trap cleanup EXIT

cat > "$session/sway.config" <<CONFIG
output HEADLESS-1 mode 1280x720 position 0 0
output HEADLESS-2 mode 1280x720 position 1280 0
workspace 1 output HEADLESS-1
workspace 2 output HEADLESS-2
assign [app_id="VeskColourClient"] workspace 1
assign [app_id="com.vesklive.VeskLive"] workspace 2
default_border none
default_floating_border none
CONFIG
cat > "$session/config/xdg-desktop-portal-wlr/config" <<CONFIG
[screencast]
output_name=HEADLESS-1
max_fps=30
chooser_type=none
CONFIG

export XDG_RUNTIME_DIR=$runtime XDG_CONFIG_HOME=$session/config
export XDG_CURRENT_DESKTOP=sway XDG_SESSION_TYPE=wayland
export WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=2
export LIBGL_ALWAYS_SOFTWARE=1
unset DISPLAY WAYLAND_DISPLAY

# sway refuses to run as root; it runs as nobody in a runtime folder that nobody owns. Root's
# clients still reach its socket.
sway_user=()
if [ "$(id -u)" -eq 0 ]; then
  chown nobody:nogroup "$runtime"
  sway_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups --)
fi

log=${VESK_WAYLAND_LOG:-$session}
"${sway_user[@]}" sway -c "$session/sway.config" > "$log/sway.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  socket=$(find "$runtime" -maxdepth 1 -name 'wayland-*' -type s -print -quit)
  [ -n "$socket" ] && break
  sleep 0.1
done
if [ -z "${socket:-}" ]; then
  echo "headless-session: sway did not start:" >&2
  cat "$log/sway.log" >&2
  exit 1
fi
export WAYLAND_DISPLAY=${socket##*/}
export SWAYSOCK
SWAYSOCK=$(find "$runtime" -maxdepth 1 -name 'sway-ipc.*' -type s -print -quit)

pipewire > "$log/pipewire.log" 2>&1 &
pids+=($!)
# the portal backend gives up at once when PipeWire is not there yet
for _ in $(seq 100); do
  [ -S "$runtime/pipewire-0" ] && break
  sleep 0.1
done
wireplumber > "$log/wireplumber.log" 2>&1 &
pids+=($!)
# Waits until a name is owned on the session bus.
wait_for_name() {
  for _ in $(seq 100); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
      "string:$1" 2>/dev/null | grep -q "boolean true"; then
      return 0
    fi
    sleep 0.1
  done
  echo "headless-session: $1 did not start:" >&2
  cat "$log/portal.log" "$log/portal-wlr.log" >&2
  return 1
}

# The backend owns its name before the portal looks for it; otherwise the bus would start Debian's
# unpatched one.
"$portal_wlr" -l DEBUG > "$log/portal-wlr.log" 2>&1 &
pids+=($!)
wait_for_name org.freedesktop.impl.portal.desktop.wlr
/usr/libexec/xdg-desktop-portal -r > "$log/portal.log" 2>&1 &
pids+=($!)
wait_for_name org.freedesktop.portal.Desktop

status=0
"$@" || status=$?
if [ "$status" -ne 0 ]; then
  for part in sway portal portal-wlr pipewire; do
    echo "--- headless-session: the end of $part's log" >&2
    tail -n 15 "$log/$part.log" >&2
  done
fi
exit $status
