#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy) over the tracked C++ sources of a configured build folder's
# compilation database; fails on any finding.
#   scripts/check-tidy.sh [build folder]     (default: build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$root/build"}
cd "$root"
mapfile -t files < <(git ls-files '*.cpp' | grep -v '^tests/fuzz/')
run-clang-tidy -quiet -p "$build" -j "$(nproc)" "${files[@]/#/$root/}" > "$build/clang-tidy.log" 2>&1 || status=$?
# A compiler warning that clang reports and GCC does not counts as a finding too.
findings=$(grep -E "(warning|error): " "$build/clang-tidy.log" | grep -v "^Suppressed\|warnings generated" | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
fi
if [ "${status:-0}" -ne 0 ] || [ -n "$findings" ]; then
  echo "clang-tidy: findings above (whole output in $build/clang-tidy.log)"
  exit 1
fi
echo "clang-tidy: ${#files[@]} files, no findings"
