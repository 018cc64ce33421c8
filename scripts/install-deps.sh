#!/usr/bin/env bash
# Installs the Debian 12 packages that VeskLive needs to build, run and test. Idempotent: only
# missing packages are installed, and nothing is downloaded from anywhere but Debian's archive.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config ccache
  # program
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev
  libobs-dev obs-studio libavformat-dev libavcodec-dev libavutil-dev
  libtoml11-dev libqrcodegencpp-dev nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libjemalloc-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-composite0-dev libxcb-xfixes0-dev libxcb-shm0-dev libxcb-damage0-dev
  libxcb-randr0-dev libx11-dev fonts-wqy-microhei
  # Wayland sessions: Qt's Wayland platform and its private header for the surfaces, libobs's
  # PipeWire capture (obs-plugins), key names for the desktop's shortcuts portal (xkbcommon)
  qt6-wayland qt6-base-private-dev libwayland-dev obs-plugins libxkbcommon-dev
  # tests, the simulator and the local demo
  libgtest-dev libcpp-httplib-dev python3-dbus python3-gi xvfb xauth xdotool x11-utils x11-xserver-utils imagemagick
  nginx libnginx-mod-rtmp libnginx-mod-stream ffmpeg openbox trayer curl strace iproute2 openssl
  # a sound server of the tests' own with null sinks, and speech for the voice filters
  pulseaudio pulseaudio-utils espeak-ng
  # the headless Wayland session of the tests, and the patched portal backend's build
  sway grim pipewire pipewire-bin wireplumber xdg-desktop-portal xdg-desktop-portal-wlr dbus
  meson libdrm-dev libinih-dev libgbm-dev libpipewire-0.3-dev wayland-protocols libsystemd-dev xz-utils patch
  # the package and its checks
  dpkg-dev file desktop-file-utils appstream lintian
  # fuzzing (libFuzzer), format and static analysis
  clang libclang-rt-14-dev clang-format clang-tidy
)

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
