#!/usr/bin/env bash
# The main window on screens of several sizes and scale factors, each an X server of its own: it
# fits the screen whole (MainWindowTest's TheWindowFitsTheScreen).
#   WindowFitTest.sh MAIN_WINDOW_TEST
set -euo pipefail
test_program=$1
status=0
for screen in "1920x1080 1" "1920x1080 1.25" "1920x1080 1.5" "1366x768 1" "1280x720 1.5"; do
  read -r size scale <<< "$screen"
  echo "== ${size} at scale ${scale}"
  if ! QT_SCALE_FACTOR=$scale xvfb-run -a -s "-screen 0 ${size}x24 -nolisten tcp" \
    "$test_program" --gtest_filter='MainWindowTest.TheWindowFitsTheScreen'; then
    status=1
  fi
done
exit $status
