#!/usr/bin/env bash
# The installed program: `cmake --install` into a temporary prefix that is then made read-only; its
# desktop entry and AppStream file validate; run from there with a stored token under a temporary
# XDG config folder, it signs in, keeps all of its UserData in that folder and writes nothing into
# the prefix.
#   InstalledProgramTest.sh <build folder> <simulator> <api port> <site port>
set -euo pipefail
# shellcheck source=../support/simulator-ready.sh
source "$(dirname "$0")/../support/simulator-ready.sh"
# shellcheck source=../support/end-on-exit.sh
source "$(dirname "$0")/../support/end-on-exit.sh"
build=$1 simulator=$2 api_port=$3 site_port=$4

work=$(mktemp -d)
trap 'end_started_processes; chmod -R u+w "$work"; rm -rf "$work"' EXIT
script_deadline 90
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
chmod -R a-w "$prefix"
find "$prefix" | sort > "$work/before"

desktop-file-validate "$prefix/share/applications/com.vesklive.VeskLive.desktop"
appstreamcli validate --no-net --pedantic "$prefix/share/metainfo/com.vesklive.VeskLive.metainfo.xml" > "$work/appstream.log" \
  || { cat "$work/appstream.log"; exit 1; }
for size in 16 32 48 64 128 256; do
  test -s "$prefix/share/icons/hicolor/${size}x${size}/apps/com.vesklive.VeskLive.png"
done
test -s "$prefix/share/icons/hicolor/scalable/apps/com.vesklive.VeskLive.svg"

config=$work/config
user_data=$config/VeskLive
mkdir -p "$work/home" "$work/data"
mkdir -m 0700 -p "$user_data"
printf '[GlobalSettings]\nEnableExitNotice = false\nEnableDirectExiting = true\n' > "$user_data/Preference"
printf 'Token = "install-test-token"\n' > "$user_data/Credential"

start_simulator "$api_port" "$work/simulator.log" "$simulator" --api-port "$api_port" --site-port "$site_port" \
  --token install-test-token

(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$config" XDG_DATA_HOME="$work/data" "$prefix/bin/VeskLive") 2> "$work/stderr.log" &
program_pid=$!
ends_with_script "$program_pid" "VeskLive"
window=$("$(dirname "$0")/../support/program-window.sh" "$program_pid" main 20)
wait_for_signed_in "$api_port"
eval "$(xdotool getwindowgeometry --shell "$window")"
xdotool mousemove --window "$window" $((WIDTH - 43)) 35 click 1
timeout 20 tail --pid=$program_pid -f /dev/null || { echo "the program did not exit"; kill -9 $program_pid; exit 1; }
status=0
wait $program_pid || status=$?
[ "$status" -eq 0 ] || { echo "exit code $status"; tail -20 "$work/stderr.log"; exit 1; }

find "$prefix" | sort > "$work/after"
diff "$work/before" "$work/after" || { echo "the program wrote into its installation"; exit 1; }
# written by the program: the scenes at exit, the plugins' folder and the images' folder at start
for entry in Scenes PluginConfig AssetStorage; do
  test -e "$user_data/$entry" || { echo "UserData/$entry is missing in $user_data"; ls -la "$user_data"; exit 1; }
done
echo "UserData in $user_data:"; ls "$user_data"
