#!/usr/bin/env bash
# The compositor ends under the program (run in the headless session by run-in-session.sh): Qt's
# Wayland platform ends the process at once when its connection breaks; the program must still end
# its show the orderly way: exit code 0, the settings saved, nothing left running.
#   CompositorLossTest.sh VESKLIVE VESKUAI_LIBRARY
set -euo pipefail
# shellcheck source=../support/end-on-exit.sh
source "$(dirname "$0")/../support/end-on-exit.sh"
program=$1
library=$2
work=$(mktemp -d /tmp/vesk-compositor-loss.XXXXXX)
trap 'end_started_processes; rm -rf "$work"' EXIT
script_deadline 90
mkdir -p "$work/app/UserData" "$work/uai" "$work/home"
cp "$program" "$work/app/VeskLive"
cp "$library" "$work/uai/"
printf '[GlobalSettings]\nEnableExitNotice = false\nEnableDirectExiting = true\n' > "$work/app/UserData/Preference"

HOME=$work/home XDG_DATA_HOME=$work/home/data "$work/app/VeskLive" > "$work/program.log" 2>&1 &
pid=$!
ends_with_script "$pid" "VeskLive"
# The program is up once its scenes exist and sway shows its window (the tree is read whole: grep -q
# would end the pipe early).
shown() {
  local tree
  tree=$(swaymsg -t get_tree 2>/dev/null || true)
  grep -q "source 'VeskLive.RootScene'" "$work/program.log" && [[ $tree == *com.vesklive.VeskLive* ]]
}
for _ in $(seq 1 150); do
  shown && break
  sleep 0.2
done
shown || { echo "the window never showed"; cat "$work/program.log"; exit 1; }

# This session's sway only (its IPC socket is named sway-ipc.<uid>.<pid>.sock): another session's
# on the same machine goes on.
sway_pid=${SWAYSOCK%.sock}
sway_pid=${sway_pid##*.}
kill -KILL "$sway_pid"
status=0
wait "$pid" || status=$?
fail=0
[ "$status" -eq 0 ] || { echo "exit code $status, not 0"; fail=1; }
grep -q "the display is gone: ending the program the orderly way" "$work/program.log" || { echo "no orderly end"; fail=1; }
grep -q MicrophoneHotkey "$work/app/UserData/Preference" || { echo "the settings were not saved"; fail=1; }
if [ "$fail" -ne 0 ]; then
  tail -n 40 "$work/program.log"
  exit 1
fi
echo "the compositor went away: exit code 0, settings saved"
