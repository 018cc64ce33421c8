#!/usr/bin/env bash
# The program, run from a private folder against the simulator, quits with exit code 0 when its
# window is closed with direct exit set, and leaves no EGL errors or libobs leaks behind; in any
# locale, none set included, its title reaches the X server in Chinese.
#   ProgramExitTest.sh <VeskLive> <libVeskUai.so.1> <simulator> <api port> <site port>
set -euo pipefail
# shellcheck source=../support/simulator-ready.sh
source "$(dirname "$0")/../support/simulator-ready.sh"
# shellcheck source=../support/end-on-exit.sh
source "$(dirname "$0")/../support/end-on-exit.sh"
program=$1 library=$2 simulator=$3 api_port=$4 site_port=$5

work=$(mktemp -d)
trap 'end_started_processes; rm -rf "$work"' EXIT
script_deadline 90
mkdir -p "$work/app/UserData" "$work/uai" "$work/home"
cp "$program" "$work/app/VeskLive"
cp "$library" "$work/uai/"
printf '[GlobalSettings]\nEnableExitNotice = false\nEnableDirectExiting = true\n' > "$work/app/UserData/Preference"
printf 'Token = "exit-test-token"\n' > "$work/app/UserData/Credential"

start_simulator "$api_port" "$work/simulator.log" "$simulator" --api-port "$api_port" --site-port "$site_port" \
  --token exit-test-token

# Once with no locale at all (as in containers and fresh systems) and once with LANG=C: the title the
# X server keeps reads "维斯克直播伴侣" (decoded here in a UTF-8 locale of the test's own, whatever
# the suite runs in).
for locale in none C; do
  locale_environment=(-u LANG -u LANGUAGE -u LC_ALL -u LC_CTYPE -u LC_MESSAGES)
  if [ "$locale" = C ]; then
    locale_environment+=(LANG=C)
  fi
  env "${locale_environment[@]}" HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$work/app/VeskLive" \
    2> "$work/stderr.log" &
  program_pid=$!
  ends_with_script "$program_pid" "VeskLive"

  window=$("$(dirname "$0")/../support/program-window.sh" "$program_pid" main 20)
  wait_for_signed_in "$api_port" # and running: its timers tick while it asks
  for property in WM_NAME _NET_WM_NAME; do
    title=$(LC_ALL=C.UTF-8 xprop -id "$window" "$property")
    case "$title" in
      *'= "维斯克直播伴侣"') ;;
      *) echo "locale $locale: the window's $property reads $title"; exit 1 ;;
    esac
  done
  eval "$(xdotool getwindowgeometry --shell "$window")"
  xdotool mousemove --window "$window" $((WIDTH - 43)) 35 click 1

  status=0
  timeout 20 tail --pid=$program_pid -f /dev/null || { echo "the program did not exit"; exit 1; }
  wait $program_pid || status=$?
  echo "locale $locale: exit code $status"
  if grep -iE 'EGL.*(error|fail)|Number of memory leaks: [1-9]' "$work/stderr.log"; then
    echo "errors at exit"; exit 1
  fi
  grep -q 'Freeing OBS context data' "$work/stderr.log" || { echo "libobs did not shut down"; tail -20 "$work/stderr.log"; exit 1; }
  [ "$status" -eq 0 ] || exit 1
done
