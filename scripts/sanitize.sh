#!/usr/bin/env bash
# Builds with a sanitizer in a folder of its own and runs the tests under it.
#   scripts/sanitize.sh address   the whole suite under AddressSanitizer and UndefinedBehaviorSanitizer
#   scripts/sanitize.sh thread    the non-GUI and thread-heavy tests under ThreadSanitizer
# A finding fails the test it happens in. Suppressions (tests/sanitizers/) are only for findings
# inside libobs, Mesa or Qt themselves.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
kind=${1:?address or thread}
suppressions="$root/tests/sanitizers"
case "$kind" in
address)
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:detect_odr_violation=0"
  export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  tests=()
  ;;
thread)
  export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp:report_signal_unsafe=0"
  names="PlatformTest ConfigurationStoreTest UaiRepliesTest UaiSessionTest UaiBoundaryTest SimulatorEndToEndTest"
  names+=" BroadcastFormulasTest VideoCaptureModesTest PreviewGeometryTest EditorFormulasTest MediaPipelineTest"
  export VESK_BUILD_TARGETS="$names"
  tests=(-R "^(${names// /|})\$")
  ;;
*)
  echo "sanitize.sh: address or thread" >&2
  exit 2
  ;;
esac
VESK_BUILD_DIR="${VESK_BUILD_DIR:-$root/build-$kind}" VESK_CMAKE_ARGS="-DVESK_SANITIZE=$kind" \
  exec "$root/scripts/test.sh" "${tests[@]}"
