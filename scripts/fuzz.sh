#!/usr/bin/env bash
# Builds the reply fuzz target with clang's libFuzzer, AddressSanitizer and UBSan, and runs it.
#   scripts/fuzz.sh [runs]   (default 300000)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
out="$root/build-fuzz"
runs=${1:-300000}

"$root/scripts/install-deps.sh"
mkdir -p "$out/corpus"
clang++ -std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -DVESK_LIBFUZZER -DVESKUAI_VERSION='"1.0.528.0"' \
  -I"$root" -I"$root/uai/include" \
  "$root/tests/fuzz/ReplyFuzzTarget.cpp" \
  "$root/uai/BlockStore.cpp" "$root/uai/JsonLookup.cpp" "$root/uai/Replies.cpp" \
  -o "$out/ReplyFuzzer"
"$out/ReplyFuzzer" -runs="$runs" -max_len=4096 -rss_limit_mb=2048 "$out/corpus"
