#!/usr/bin/env bash
# Builds the patched portal backend (once) and runs a test program in the headless Wayland session.
#   run-in-session.sh PORTAL_BUILD_FOLDER PROGRAM [ARG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
portal_folder=$1
shift
portal=$("$here/../../scripts/build-portal-wlr.sh" "$portal_folder")
exec "$here/headless-session.sh" "$portal" "$@"
