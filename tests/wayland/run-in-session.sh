#!/usr/bin/env bash
# Builds the patched portal backend (once per machine) and runs a test program in the headless
# Wayland session.
#   run-in-session.sh PROGRAM [ARG...]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
portal=$("$here/../../scripts/build-portal-wlr.sh")
exec "$here/headless-session.sh" "$portal" "$@"
