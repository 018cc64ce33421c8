#!/usr/bin/env bash
# Builds the release's own xdg-desktop-portal-wlr (the version installed: 0.7.0 on Debian 12, 0.7.1
# on Debian 13) with tests/wayland/portal-wlr-shm.patch, which lets it cast a screen from shared
# memory when the compositor has no GPU (headless sway on software rendering offers no DMA-BUF
# format, and these versions then refuse every cast). Prints the built binary's path.
#   scripts/build-portal-wlr.sh
# Built once per machine, in a cache folder keyed by the patch's hash (VESK_CACHE_DIR, else
# $XDG_CACHE_HOME/vesklive, else ~/.cache/vesklive), so every build folder and every later run
# offline uses it. The source comes through apt from the machine's own apt sources (their deb-src
# twins in a private apt state): apt checks it against the archive's signed index.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
patch_file=$root/tests/wayland/portal-wlr-shm.patch
package=xdg-desktop-portal-wlr
# The installed package's version (0.7.1-2), and upstream's part of it (0.7.1).
debian_version=$(dpkg-query -W -f='${Version}' "$package" 2> /dev/null) ||
  { echo "build-portal-wlr: $package is not installed (scripts/install-deps.sh)" >&2; exit 1; }
version=${debian_version%-*}
key=$(sha256sum < "$patch_file" | cut -c1-16)
cache=${VESK_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/vesklive}/portal-wlr-$version-$key
binary=$cache/$package
if [ -x "$binary" ]; then
  echo "$binary"
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/sources.list.d" "$work/lists/partial" "$work/cache/archives/partial" "$work/download"

# The machine's apt sources, each turned into its source twin.
: > "$work/sources.list"
for list in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$list" ] && sed -n 's/^[[:space:]]*deb[[:space:]]/deb-src /p' "$list" >> "$work/sources.list"
done
for list in /etc/apt/sources.list.d/*.sources; do
  [ -f "$list" ] && sed 's/^Types:.*/Types: deb-src/' "$list" > "$work/sources.list.d/$(basename "$list")"
done
apt_options=(-o "Dir::Etc::SourceList=$work/sources.list" -o "Dir::Etc::SourceParts=$work/sources.list.d"
  -o "Dir::State::Lists=$work/lists" -o "Dir::Cache=$work/cache" -o "APT::Sandbox::User=root" -q)
apt-get "${apt_options[@]}" update > "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
# Only the upstream tarball is built (Debian's own packaging is not needed for the one binary);
# apt has checked each file it fetched against the signed index.
(cd "$work/download" && apt-get "${apt_options[@]}" source --download-only "$package=$debian_version") \
  >> "$work/apt.log" 2>&1 || { cat "$work/apt.log" >&2; exit 1; }
tar -xf "$work/download/${package}_$version.orig.tar.xz" -C "$work"
source=$work/$package-$version
patch -d "$source" -p1 --quiet < "$patch_file"
meson setup "$work/build" "$source" -Dman-pages=disabled -Dsystemd=disabled -Dsd-bus-provider=libsystemd > "$work/meson.log" \
  || { cat "$work/meson.log" >&2; exit 1; }
ninja -C "$work/build" > "$work/ninja.log" || { cat "$work/ninja.log" >&2; exit 1; }
mkdir -p "$cache"
cp "$work/build/$package" "$binary.new"
mv "$binary.new" "$binary"
echo "$binary"
