#!/usr/bin/env bash
# Runs a streaming benchmark against a private local RTMP server.
#   tools/benchmarks/streaming.sh presets [seconds per preset] [presets, as digits] [plain|overlaid]
#                                                                      PresetStreamingBenchmark
#   tools/benchmarks/streaming.sh preview [seconds per phase]    PreviewCostBenchmark
#   tools/benchmarks/streaming.sh program [seconds per case] [rounds]   ProgramPreviewBenchmark
#   tools/benchmarks/streaming.sh network [seconds per case]   NetworkShapingBenchmark
# Both need a display (xvfb-run -a -s "-screen 0 1920x1080x24" works).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${VESK_BUILD_DIR:-"$root/build"}
folder=$(mktemp -d)
trap '"$root/scripts/rtmp-server.sh" stop "$folder"; rm -rf "$folder"' EXIT
"$root/scripts/rtmp-server.sh" start "$folder" 19450 19451
case "${1:?presets, preview, program or network}" in
presets)
  # One process a preset: the program chooses the rasteriser's threads for the canvas it starts with.
  presets=${3:-0123}
  for ((at = 0; at < ${#presets}; ++at)); do
    "$build/tools/benchmarks/PresetStreamingBenchmark" rtmp://127.0.0.1:19450/live http://127.0.0.1:19451/stat \
      "${2:-60}" "${presets:at:1}" "${4:-plain}" 2>/dev/null | { if ((at == 0)); then cat; else tail -n +3; fi; }
  done ;;
preview) "$build/tools/benchmarks/PreviewCostBenchmark" rtmp://127.0.0.1:19450/live/preview "${2:-30}" 2>/dev/null ;;
program) "$build/tools/benchmarks/ProgramPreviewBenchmark" rtmp://127.0.0.1:19450/live "${2:-30}" "${3:-3}" ;;
network) "$build/tools/benchmarks/NetworkShapingBenchmark" 19450 http://127.0.0.1:19451/stat "${2:-60}" 2>/dev/null ;;
*) echo "streaming.sh: presets, preview, program or network" >&2; exit 2 ;;
esac
