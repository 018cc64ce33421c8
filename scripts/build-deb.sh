#!/usr/bin/env bash
# Builds the Debian package of VeskLive (program, account library, desktop entry, icons, AppStream
# file, manual page, copyright, changelog) with Debian's hardened build flags, checks it with lintian
# and prints its path.
#   scripts/build-deb.sh [--development] [build folder]      (default folder: build-deb)
# By default the package is a production build (VESK_ENVIRONMENT=production; the platform's hosts come
# from VESK_CMAKE_ARGS, for example
#   VESK_CMAKE_ARGS="-DVESK_API_HOST=https://… -DVESK_SITE_HOST=https://…" scripts/build-deb.sh
# ). --development builds one that talks to the bundled simulator; its version ends in "~dev".
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
environment=production
if [ "${1:-}" = --development ]; then
  environment=development
  shift
fi
build=${1:-"$root/build-deb"}
bash "$root/scripts/install-deps.sh"
cd "$root"
# shellcheck source=build-flags.sh
source "$root/scripts/build-flags.sh"
# shellcheck disable=SC2086 # VESK_CMAKE_ARGS holds several arguments
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=/usr \
  -DVESK_BUILD_TESTS=OFF -DVESK_ENVIRONMENT=$environment ${VESK_CMAKE_ARGS:-} > /dev/null
cmake --build "$build" --target VeskLive VeskUai desktop_icons package_documents
bash "$root/scripts/check-package.sh" "$build"
