#!/usr/bin/env bash
# Builds Debian 12's xdg-desktop-portal-wlr 0.7.0 with tests/wayland/portal-wlr-shm.patch, which lets
# it cast a screen from shared memory when the compositor has no GPU (headless sway on software
# rendering offers no DMA-BUF format, and 0.7.0 then refuses every cast). Debian's source is fetched
# from its archive and checked against the hash its .dsc names before anything is built.
#   scripts/build-portal-wlr.sh OUTPUT_FOLDER     (prints the path of the built binary)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$1
binary=$out/xdg-desktop-portal-wlr
patch_file=$root/tests/wayland/portal-wlr-shm.patch
stamp=$out/patch.sha256
if [ -x "$binary" ] && [ "$(cat "$stamp" 2>/dev/null)" = "$(sha256sum < "$patch_file")" ]; then
  echo "$binary"
  exit 0
fi

tarball=xdg-desktop-portal-wlr_0.7.0.orig.tar.xz
sha256=511e0509653d67af17c9ec45cc6ce1e43e795a444d0e51f959ff899d636f2c4e
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
curl -fsS --retry 3 -o "$work/$tarball" "http://deb.debian.org/debian/pool/main/x/xdg-desktop-portal-wlr/$tarball"
echo "$sha256  $work/$tarball" | sha256sum --check --quiet
tar -xf "$work/$tarball" -C "$work"
source=$work/xdg-desktop-portal-wlr-0.7.0
patch -d "$source" -p1 --quiet < "$patch_file"
meson setup "$work/build" "$source" -Dman-pages=disabled -Dsystemd=disabled -Dsd-bus-provider=libsystemd > "$work/meson.log" \
  || { cat "$work/meson.log" >&2; exit 1; }
ninja -C "$work/build" > "$work/ninja.log" || { cat "$work/ninja.log" >&2; exit 1; }
mkdir -p "$out"
cp "$work/build/xdg-desktop-portal-wlr" "$binary"
sha256sum < "$patch_file" > "$stamp"
echo "$binary"
