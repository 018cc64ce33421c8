#!/usr/bin/env bash
# Installs what is missing, builds, starts the platform simulator and a local RTMP server, and
# runs VeskLive against them. Without a display it starts a virtual one, confirms the QR login by
# itself after a few seconds and writes screenshots. Everything it started stops with the program.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESK_BUILD_DIR:-"$root/build"}
api_port=38080 site_port=38081 rtmp_port=1935

"$root/scripts/install-deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --parallel "$(nproc)" --target VeskLive VeskPlatformSimulator

run="$build/run"
mkdir -p "$run"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  "$root/scripts/rtmp-server.sh" stop "$run/rtmp" || true
}
trap cleanup EXIT

headless=false
if [ -z "${DISPLAY:-}" ]; then
  headless=true
  display=:$((90 + RANDOM % 9))
  Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$run/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  sleep 1
fi

"$root/scripts/rtmp-server.sh" start "$run/rtmp" "$rtmp_port"
simulator_options=(--api-port "$api_port" --site-port "$site_port" --rtmp "rtmp://127.0.0.1:$rtmp_port/live")
if $headless; then
  simulator_options+=(--auto-confirm 5)
fi
"$build/tools/simulator/VeskPlatformSimulator" "${simulator_options[@]}" >"$run/simulator.log" 2>&1 &
pids+=($!)

echo "platform simulator: http://127.0.0.1:$site_port/sim/ (open a QR code's page there to confirm a login)"
echo "RTMP server: rtmp://127.0.0.1:$rtmp_port/live; watch a broadcast with: ffplay rtmp://127.0.0.1:$rtmp_port/live/<key>"
echo "  (the key is the last part of the push address; see $run/simulator.log or GET http://127.0.0.1:$api_port/sim/log)"

"$build/app/VeskLive" 2>"$run/VeskLive.log" &
program=$!
if $headless; then
  echo "no display: VeskLive runs on $DISPLAY; the login is confirmed by itself after 5 seconds"
  (
    sleep 3 && import -display "$DISPLAY" -window root "$run/screenshot-login.png" 2>/dev/null &&
    sleep 6 && import -display "$DISPLAY" -window root "$run/screenshot-signed-in.png" 2>/dev/null &&
    echo "screenshots: $run/screenshot-login.png, $run/screenshot-signed-in.png"
  ) &
  echo "stop it with Ctrl+C"
fi
status=0
wait "$program" || status=$?
exit "$status"
