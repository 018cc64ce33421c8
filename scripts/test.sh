#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite under a virtual X server.
#   scripts/test.sh [ctest arguments...]
# VESK_BUILD_DIR picks the build folder (default: build), VESK_CMAKE_ARGS adds configure options,
# VESK_BUILD_TARGETS builds only those targets (for running a part of the suite), VESK_BUILD_ONLY=1
# builds and runs nothing (CI runs the tests of a build later, beside other steps). The build takes
# Debian's hardened build flags (it is the build the package is made from) unless VESK_PLAIN_FLAGS
# is set (the sanitizer builds).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${VESK_BUILD_DIR:-"$root/build"}

"$root/scripts/install-deps.sh"
if [ -z "${VESK_PLAIN_FLAGS:-}" ]; then
  cd "$root"
  # shellcheck source=build-flags.sh
  source "$root/scripts/build-flags.sh"
fi
# shellcheck disable=SC2086 # the options are words
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${VESK_CMAKE_ARGS:-}
# shellcheck disable=SC2086
cmake --build "$build" --parallel "$(nproc)" ${VESK_BUILD_TARGETS:+--target $VESK_BUILD_TARGETS}
if [ -n "${VESK_BUILD_ONLY:-}" ]; then
  exit 0
fi

cd "$build"
xvfb-run -a -s "-screen 0 1920x1080x24 -nolisten tcp" \
  ctest --output-on-failure --no-tests=error --timeout 600 -j "$(nproc)" "$@"
