#!/usr/bin/env bash
# Builds with a sanitizer in a folder of its own and runs the tests under it.
#   scripts/sanitize.sh address        the whole suite under AddressSanitizer and
#                                      UndefinedBehaviorSanitizer (and LeakSanitizer for the tests
#                                      without a GUI)
#   scripts/sanitize.sh address-plain  of those only the tests without a GUI
#   scripts/sanitize.sh address-gui    of those only the others
#   scripts/sanitize.sh thread         the non-GUI and thread-heavy tests under ThreadSanitizer
# A finding fails the test it happens in. Suppressions (tests/sanitizers/) are only for findings
# inside libobs, Mesa or Qt themselves. VESK_BUILD_ONLY=1 builds and runs nothing. The sanitizer
# builds' development hosts listen on ports of their own (38180, 38181), so their tests can run
# beside the suite's.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?address or thread}
suppressions="$root/tests/sanitizers"
# The tests that need no display, the GUI and libobs: they also run under LeakSanitizer.
plain="PlatformTest ConfigurationStoreTest UaiRepliesTest UaiSessionTest UaiBoundaryTest SimulatorEndToEndTest"
plain+=" BroadcastFormulasTest LiveSessionTest Mp4RemuxTest VideoCaptureModesTest PreviewGeometryTest EditorFormulasTest ReplyFuzz"
plain+=" StoredLoginDecisionTest"
plainPattern="^(${plain// /|})\$"
sanitizer=${kind%%-*}
export VESK_BUILD_DIR="${VESK_BUILD_DIR:-$root/build-$sanitizer}"
export VESK_CMAKE_ARGS="-DVESK_SANITIZE=$sanitizer -DVESK_DEV_API_HOST=http://127.0.0.1:38180 -DVESK_DEV_SITE_HOST=http://127.0.0.1:38181"
export VESK_PLAIN_FLAGS=1 # fortified functions and the sanitizers' interceptors do not mix
case "$kind" in
address | address-plain | address-gui)
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
  if [ -n "${VESK_BUILD_ONLY:-}" ]; then
    exec "$root/scripts/test.sh"
  fi
  # Leaks are looked for where every frame can be named. In the GUI programs the leaks reported at
  # exit lie in Qt's D-Bus connection and in Mesa's dlclose'd driver, whose frames the fast
  # unwinder cannot name (the full unwinder makes a single GUI test run past five minutes).
  if [ "$kind" != address-gui ]; then
    ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0" "$root/scripts/test.sh" -R "$plainPattern"
  fi
  # The long fault rows (a show on a machine too busy for it, two minutes of churn) and the traced connections add time
  # and nothing a sanitizer sees.
  if [ "$kind" != address-plain ]; then
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:detect_odr_violation=0" exec "$root/scripts/test.sh" \
      -E "$plainPattern|^FaultLongTest\$|^ThirdPartyTrafficTest\$"
  fi
  ;;
thread)
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:report_signal_unsafe=0"
  # The tests without a GUI that run threads (the account library's requests and login, the
  # simulator, atomic files) and libobs's threads with Mesa's (MediaPipelineTest); the pure
  # formula tests and the single-threaded fuzz run add nothing here.
  threaded="PlatformTest ConfigurationStoreTest UaiRepliesTest UaiSessionTest UaiBoundaryTest SimulatorEndToEndTest"
  # LiveSessionTest is left out: its races are Qt's thread pool handing tasks over under Qt's own
  # locks, which ThreadSanitizer cannot see in a Qt not built with it.
  threaded+=" BroadcastFormulasTest VideoCaptureModesTest PreviewGeometryTest EditorFormulasTest MediaPipelineTest"
  export VESK_BUILD_TARGETS="$threaded VeskPlatformSimulator"
  exec "$root/scripts/test.sh" -R "^(${threaded// /|})\$"
  ;;
*)
  echo "sanitize.sh: address, address-plain, address-gui or thread" >&2
  exit 2
  ;;
esac
