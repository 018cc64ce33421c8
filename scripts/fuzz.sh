#!/usr/bin/env bash
# Builds the reply fuzz target with clang's libFuzzer, AddressSanitizer and UBSan, and runs it.
#   scripts/fuzz.sh [runs]   (default 300000)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-fuzz"
runs=${1:-300000}
# The library's version as the build gives it: the project's, with a fourth part.
version=$(sed -n 's/^project(VeskLive VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")
[ -n "$version" ] || { echo "no version in CMakeLists.txt" >&2; exit 1; }

"$root/scripts/install-deps.sh"
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DVESK_LIBFUZZER -DVESKUAI_VERSION="\"$version.0\"" \
  -I"$root" -I"$root/uai/include" \
  "$root/tests/fuzz/ReplyFuzzTarget.cpp" \
  "$root/uai/BlockStore.cpp" "$root/uai/JsonLookup.cpp" "$root/uai/Replies.cpp" \
  -o "$out/ReplyFuzzer"
"$out/ReplyFuzzer" -runs="$runs" -max_len=4096 -rss_limit_mb=2048 "$out/corpus"
