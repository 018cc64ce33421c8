#!/usr/bin/env bash
# Makes the Debian package from a build folder (cpack) and checks it with lintian: any error or
# warning, pedantic ones included, fails. Prints the package's path.
#   scripts/check-package.sh BUILD_FOLDER
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:?build folder}" && pwd)
rm -f "$build"/vesklive_*.deb
(cd "$build" && cpack -G DEB > "$build/cpack.log") || { cat "$build/cpack.log" >&2; exit 1; }
package=$(find "$build" -maxdepth 1 -name "vesklive_*.deb" | head -n 1)
lintian --pedantic --display-info --fail-on error,warning,pedantic "$package" >&2
echo "$package"
