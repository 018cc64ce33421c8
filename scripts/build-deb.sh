#!/usr/bin/env bash
# Builds the Debian package of VeskLive (program, account library, desktop entry, icons, AppStream
# file) into the build folder and prints its path. Extra CMake arguments come from VESK_CMAKE_ARGS,
# for example the production hosts:
#   VESK_CMAKE_ARGS="-DVESK_ENVIRONMENT=production -DVESK_API_HOST=https://… -DVESK_SITE_HOST=https://…"
#   scripts/build-deb.sh [build folder]      (default: build-deb)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build-deb"}
bash "$root/scripts/install-deps.sh"
# shellcheck disable=SC2086 # VESK_CMAKE_ARGS holds several arguments
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVESK_BUILD_TESTS=OFF ${VESK_CMAKE_ARGS:-} > /dev/null
cmake --build "$build" --target VeskLive VeskUai desktop_icons
(cd "$build" && cpack -G DEB > /dev/null)
ls "$build"/vesklive_*.deb
