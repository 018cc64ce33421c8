#!/usr/bin/env bash
# Runs PresetStreamingBenchmark against a private local RTMP server.
#   tools/benchmarks/preset-streaming.sh [seconds per preset]   (needs a display; xvfb-run works)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VESK_BUILD_DIR:-"$root/build"}
folder=$(mktemp -d)
trap '"$root/scripts/rtmp-server.sh" stop "$folder"; rm -rf "$folder"' EXIT
"$root/scripts/rtmp-server.sh" start "$folder" 19450 19451
"$build/tools/benchmarks/PresetStreamingBenchmark" rtmp://127.0.0.1:19450/live http://127.0.0.1:19451/stat "${1:-60}" 2>/dev/null
