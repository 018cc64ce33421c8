#!/usr/bin/env bash
# Runs a command beside a PulseAudio server of its own, as on a machine without sound hardware: two
# null sinks, "desktop" (the default sink, whose monitor is the desktop sound) and "voice" (whose
# monitor is the default source, the microphone). PULSE_SERVER points the command at it; the test
# plays into the sinks (paplay --device, ffmpeg -f pulse).
#   with-private-pulse.sh COMMAND [ARG...]
set -euo pipefail
folder=$(mktemp -d)
export PULSE_RUNTIME_PATH=$folder PULSE_STATE_PATH=$folder PULSE_CONFIG_PATH=$folder
export PULSE_SERVER=unix:$folder/native PULSE_COOKIE=$folder/cookie
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --log-target=file:"$folder/pulse.log" \
  --load="module-native-protocol-unix socket=$folder/native auth-anonymous=1" \
  --load="module-null-sink sink_name=desktop rate=48000" \
  --load="module-null-sink sink_name=voice rate=48000" \
  --load="module-always-sink" &
server=$!
trap 'kill "$server" 2> /dev/null; wait "$server" 2> /dev/null; rm -rf "$folder"' EXIT
# The server answers once its socket is up.
for _ in $(seq 100); do
  pactl info > /dev/null 2>&1 && break
  kill -0 "$server" 2> /dev/null || { cat "$folder/pulse.log" >&2; exit 1; }
  sleep 0.1
done
pactl set-default-sink desktop
pactl set-default-source voice.monitor
"$@"
