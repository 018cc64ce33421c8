#!/usr/bin/env bash
# Installs the Debian packages that VeskLive needs. Idempotent: only missing packages are installed,
# and nothing is downloaded from anywhere but Debian's archive.
#   scripts/install-deps.sh          what building, running, testing and packaging need (test.sh, CI)
#   scripts/install-deps.sh --run    what building and running need, and the local demo (run.sh)
#
# It leaves the machine's services as they were: a service that a package enables is not started
# during the install and is disabled again afterwards unless it was enabled before (nginx, the sound
# servers' user units; the tests and run.sh start servers of their own), no package is ever removed
# (so the desktop's sound server is never replaced), and apt's own state is left alone otherwise.
set -euo pipefail

scope=all
if [ "${1:-}" = "--run" ]; then
  scope=run
fi

# Building and running the program, and run.sh's local RTMP server and virtual display.
run_packages=(
  build-essential cmake ninja-build pkg-config ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-translations-l10n libgl-dev
  libobs-dev obs-studio libavformat-dev libavcodec-dev libavutil-dev libpulse-dev
  libtoml11-dev libqrcodegencpp-dev nlohmann-json3-dev libcurl4-openssl-dev libsodium-dev libjemalloc-dev
  libxcb1-dev libxcb-keysyms1-dev libxcb-composite0-dev libxcb-xfixes0-dev libxcb-shm0-dev libxcb-damage0-dev
  libxcb-randr0-dev libx11-dev fonts-wqy-microhei
  # the LV2 host library and the reverb it hosts for singing
  liblilv-dev dragonfly-reverb-lv2
  # Wayland sessions: Qt's Wayland platform and its private header for the surfaces, libobs's
  # PipeWire capture (obs-plugins), key names for the desktop's shortcuts portal (xkbcommon)
  qt6-wayland qt6-base-private-dev libwayland-dev obs-plugins libxkbcommon-dev
  # the simulator, the local RTMP server, ffplay to watch it, a virtual display without one
  libcpp-httplib-dev nginx libnginx-mod-rtmp ffmpeg xvfb xauth imagemagick
)
# The tests, the package's checks, fuzzing and static analysis.
test_packages=(
  libgtest-dev python3-dbus python3-gi xdotool x11-utils x11-xserver-utils
  libnginx-mod-stream openbox trayer curl strace iproute2 openssl
  # fonts the editors' tests draw (bold and italic DejaVu Sans)
  fonts-dejavu-core fonts-dejavu-extra
  # a sound server of the tests' own with null sinks, and speech for the voice filters
  pulseaudio pulseaudio-utils espeak-ng
  # the headless Wayland session of the tests, and the patched portal backend's build
  sway grim wtype pipewire pipewire-bin wireplumber xdg-desktop-portal xdg-desktop-portal-wlr dbus
  meson libdrm-dev libinih-dev libgbm-dev libpipewire-0.3-dev wayland-protocols libsystemd-dev xz-utils patch
  # the package and its checks
  dpkg-dev file desktop-file-utils appstream lintian
  # fuzzing (libFuzzer), format and static analysis; the sanitizer runtime of the release's clang
  clang libclang-rt-dev clang-format clang-tidy
)
# What a release names otherwise or splits out. Debian 13 ships Qt's SVG image and icon plugins
# (the title bar's buttons, the source icons) apart from Qt's GUI library, which only recommends them.
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case "$release" in
bookworm) ;;
*) run_packages+=(qt6-svg-plugins) ;;
esac

packages=("${run_packages[@]}")
if [ "$scope" = all ]; then
  packages+=("${test_packages[@]}")
fi

installed() {
  dpkg-query -W -f='${Status}' "$1" 2> /dev/null | grep -q "install ok installed"
}

missing=()
for package in "${packages[@]}"; do
  if ! installed "$package"; then
    missing+=("$package")
  fi
done
# PulseAudio's server would take the place of PipeWire's Pulse server, the desktop's sound server:
# it is left out there, and the tests that need a private PulseAudio say so.
if installed pipewire-pulse; then
  kept=()
  for package in "${missing[@]}"; do
    if [ "$package" = pulseaudio ]; then
      echo "install-deps: not installing pulseaudio: it would replace this desktop's sound server (pipewire-pulse)" >&2
    else
      kept+=("$package")
    fi
  done
  missing=("${kept[@]}")
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi

# Services whose packages enable them: system units, and user units for every user.
system_units=(nginx.service)
user_units=(pulseaudio.service pulseaudio.socket pipewire.service pipewire.socket pipewire-pulse.service
  pipewire-pulse.socket wireplumber.service)
system_state() {
  systemctl is-enabled "$1" 2> /dev/null || true
}
user_state() {
  systemctl --global is-enabled "$1" 2> /dev/null || true
}
declare -A before
for unit in "${system_units[@]}"; do before[$unit]=$(system_state "$unit"); done
for unit in "${user_units[@]}"; do before[user:$unit]=$(user_state "$unit"); done

# Nothing is started while the packages install (invoke-rc.d asks policy-rc.d): an apt run that
# brings its own policy is left to it.
policy=/usr/sbin/policy-rc.d
own_policy=false
if [ ! -e "$policy" ]; then
  printf '#!/bin/sh\n# made by VeskLive'"'"'s install-deps.sh for the length of an install\nexit 101\n' |
    "${sudo[@]}" tee "$policy" > /dev/null
  "${sudo[@]}" chmod 755 "$policy"
  own_policy=true
fi
remove_policy() {
  if $own_policy; then
    "${sudo[@]}" rm -f "$policy"
  fi
}
trap remove_policy EXIT

echo "install-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends --no-remove "${missing[@]}"

# What the install enabled and was not enabled before goes back to how it was.
for unit in "${system_units[@]}"; do
  if [ "${before[$unit]}" != enabled ] && [ "$(system_state "$unit")" = enabled ]; then
    "${sudo[@]}" systemctl disable --quiet "$unit" 2> /dev/null || true
    echo "install-deps: $unit was enabled by its package; disabled again"
  fi
done
for unit in "${user_units[@]}"; do
  if [ "${before[user:$unit]}" != enabled ] && [ "$(user_state "$unit")" = enabled ]; then
    "${sudo[@]}" systemctl --global disable --quiet "$unit" 2> /dev/null || true
    echo "install-deps: the user unit $unit was enabled by its package; disabled again"
  fi
done
