#!/usr/bin/env bash
# Installs what is missing, builds, starts the platform simulator and a local RTMP server, and
# runs VeskLive against them. Without a display it starts a virtual one, confirms the QR login by
# itself after a few seconds and writes screenshots. Once a broadcast starts it prints the ffplay
# line to watch it. Everything it started stops with the program; Ctrl+C ends all of it (status 0).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESK_BUILD_DIR:-"$root/build"}
api_port=38080 site_port=38081 rtmp_port=1935

"$root/scripts/install-deps.sh" --run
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
# Ctrl+C (or a SIGTERM to this script) ends the program the orderly way, then everything else, with 0.
interrupted=false
trap 'interrupted=true' INT TERM

headless=false
if [ -z "${DISPLAY:-}" ]; then
  headless=true
  display=:$((90 + RANDOM % 9))
  # In sessions of their own, the display and the simulator outlast a Ctrl+C in the terminal until
  # the program has ended its show; then cleanup ends them.
  setsid Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >"$run/xvfb.log" 2>&1 &
  pids+=($!)
  export DISPLAY=$display
  sleep 1
fi

"$root/scripts/rtmp-server.sh" start "$run/rtmp" "$rtmp_port"
simulator_options=(--api-port "$api_port" --site-port "$site_port" --rtmp "rtmp://127.0.0.1:$rtmp_port/live")
if $headless; then
  simulator_options+=(--auto-confirm 5)
fi
setsid "$build/tools/simulator/VeskPlatformSimulator" "${simulator_options[@]}" >"$run/simulator.log" 2>&1 &
pids+=($!)

# The simulator says when a broadcast starts, and where to watch it (its key is new each time).
tail --pid=$$ -n +1 -F "$run/simulator.log" 2>/dev/null | grep --line-buffered '^live: ' &

echo "RTMP server: rtmp://127.0.0.1:$rtmp_port/live"
if $headless; then
  echo "sign-in: the QR code is confirmed by itself after 5 seconds"
else
  echo "sign-in: in the QR window; to \"scan\" the code, open http://127.0.0.1:$site_port/sim/ and follow the code's link"
fi
echo "once you click 开始直播, the line to watch the broadcast (ffplay rtmp://127.0.0.1:$rtmp_port/live/<key>) appears here"

"$build/app/VeskLive" 2>"$run/VeskLive.log" &
program=$!
if $headless; then
  echo "no display: VeskLive runs on $DISPLAY"
  (
    sleep 3 && import -display "$DISPLAY" -window root "$run/screenshot-login.png" 2>/dev/null &&
    sleep 6 && import -display "$DISPLAY" -window root "$run/screenshot-signed-in.png" 2>/dev/null &&
    echo "screenshots: $run/screenshot-login.png, $run/screenshot-signed-in.png"
  ) &
  echo "stop it with Ctrl+C"
fi
status=0
wait "$program" || status=$?
if $interrupted; then
  # The terminal's Ctrl+C may not reach a program started in the background: it is told, and ends
  # the orderly way (a second signal changes nothing).
  kill -TERM "$program" 2>/dev/null || true
  wait "$program" 2>/dev/null || true
  exit 0
fi
exit "$status"
