#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the tracked C++ sources of a configured build folder's
# compilation database; fails on any finding. A source is analysed again only when what clang-tidy
# would see of it changed (scripts/check-tidy.py says how that is known).
#   scripts/check-tidy.sh [build folder]     (default: build)
set -euo pipefail
exec python3 "$(dirname "$0")/check-tidy.py" "$@"
