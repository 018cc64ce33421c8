#!/usr/bin/env bash
# Installs the package on a clean Debian of its release (12 or 13: a minimal root made with
# debootstrap from Debian's archive, kept in a folder for later runs) and starts the installed
# program there on this machine's Xvfb, as a user of its own (streamer), not root: its window must
# show, UserData must appear in ~/.config/VeskLive (mode 700), and SIGTERM must end it with code 0.
# Needs root (chroot, mounts) and Debian's archive through the mirrors (or proxy) of this machine's
# own apt sources.
#   scripts/try-deb-on-clean-debian.sh [package] [folder for the clean system]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
package=${1:-$(find "$root/build-deb" -maxdepth 1 -name "vesklive_*.deb" | sort | tail -n 1)}

. "$root/scripts/lib/debian-roots.sh"
# The release the package was built for ("~deb13" in its version), Debian 12 otherwise.
case "$(basename "$package")" in
*~deb13*) release=trixie ;;
*) release=bookworm ;;
esac
system=${2:-/var/tmp/vesklive-clean-$release}
mirror=$(debian_archive "$(machine_release)")
security=$(debian_archive "$(machine_release)-security")
[ -n "$mirror" ] || { echo "no apt source for Debian on this machine" >&2; exit 1; }

apt-get install -y -q debootstrap xvfb xdotool > /dev/null
if [ ! -x "$system/usr/bin/apt-get" ]; then
  rm -rf "$system.new"
  debootstrap --variant=minbase "$release" "$system.new" "$mirror" > /dev/null
  mv "$system.new" "$system"
  cat > "$system/etc/apt/sources.list" << EOF
deb $mirror $release main
deb $mirror $release-updates main
${security:+deb $security $release-security main}
EOF
fi

# A display of its own: Xvfb picks a free number and says which.
numbers=$(mktemp -u)
mkfifo "$numbers"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3> "$numbers" > /dev/null 2>&1 &
xvfb=$!
read -r number < "$numbers" || true
rm -f "$numbers"
[ -n "$number" ] || { echo "Xvfb did not start" >&2; exit 1; }
display=:$number
mounts=()
program=
simulator=
network=
work=$(mktemp -d)
cleanup() {
  [ -n "$program" ] && kill -KILL "$program" 2> /dev/null
  [ -n "$simulator" ] && kill "$simulator" 2> /dev/null
  [ -n "$network" ] && ip netns exec "$network" "$root/scripts/rtmp-server.sh" stop "$work/rtmp" > /dev/null 2>&1
  [ -n "$network" ] && ip netns delete "$network"
  kill "$xvfb" 2> /dev/null || true
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" || true; done
  rm -rf "$work"
}
trap cleanup EXIT
for folder in proc sys dev dev/pts tmp/.X11-unix; do
  mkdir -p "$system/$folder" "/$folder"
  mount --bind "/$folder" "$system/$folder"
  mounts+=("$system/$folder")
done
cp /etc/resolv.conf "$system/etc/resolv.conf"

# A clean system each time: the package and everything it pulled in go first.
# The program runs as a streamer would: a user of their own, not root.
chroot "$system" bash -c 'apt-get purge -y -q vesklive > /dev/null 2>&1; apt-get autoremove -y -q > /dev/null
  id streamer > /dev/null 2>&1 || useradd --create-home streamer; rm -rf /home/streamer/.config/VeskLive'
user_data=$system/home/streamer/.config/VeskLive
cp "$package" "$system/root/"
echo "installing $(basename "$package") on a minimal Debian $(cat "$system/etc/debian_version")"
chroot "$system" bash -c "apt-get update -q > /dev/null && DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./root/$(basename "$package")" \
  | grep -E '^(Setting up vesklive|[0-9]+ upgraded)'

# A development package talks to the simulator's hosts (127.0.0.1:38080 and 38081): the simulator
# of this checkout's build and a local RTMP server answer there, in a network namespace of their
# own with the program, so nothing meets this machine's ports. A production package is only
# started.
development=false
case "$(basename "$package")" in *~dev*) development=true ;; esac
in_network=()
if $development; then
  simulator_binary=${VESK_SIMULATOR:-$root/build/tools/simulator/VeskPlatformSimulator}
  [ -x "$simulator_binary" ] || { echo "no simulator at $simulator_binary (scripts/test.sh builds it)" >&2; exit 1; }
  network=vesk-try-deb-$$
  ip netns add "$network"
  ip -n "$network" link set lo up
  in_network=(ip netns exec "$network")
  "${in_network[@]}" "$root/scripts/rtmp-server.sh" start "$work/rtmp" 1935 > /dev/null
  "${in_network[@]}" "$simulator_binary" --api-port 38080 --site-port 38081 --rtmp rtmp://127.0.0.1:1935/live \
    --auto-confirm 3 > "$work/simulator.log" 2>&1 &
  simulator=$!
fi

"${in_network[@]}" chroot --userspec=streamer:streamer "$system" env -i HOME=/home/streamer PATH=/usr/bin:/bin LANG=C.UTF-8 \
  DISPLAY="$display" /usr/bin/VeskLive > "$system/root/VeskLive.log" 2>&1 &
program=$!
if ! DISPLAY=$display timeout 30 xdotool search --sync --onlyvisible --name '维斯克直播伴侣' > /dev/null; then
  tail -n 30 "$system/root/VeskLive.log"
  echo "FAILED: no window of the installed program" >&2
  exit 1
fi
echo "window shown: $(DISPLAY=$display xdotool search --onlyvisible --name '维斯克直播伴侣' getwindowname | head -n 1)"
chroot "$system" stat -c 'UserData: %n mode %a, owned by %U' /home/streamer/.config/VeskLive
ls "$user_data"

# Waits up to $1 seconds for the extended pattern $2 in file $3.
wait_for() {
  local seconds=$1 pattern=$2 file=$3
  for _ in $(seq "$((seconds * 10))"); do
    grep -Eq "$pattern" "$file" 2> /dev/null && return 0
    sleep 0.1
  done
  echo "FAILED: no \"$pattern\" in $file within $seconds s" >&2
  tail -n 30 "$file" >&2
  return 1
}
if $development; then
  # The QR code is confirmed by the simulator; then the streaming hotkey (F9) goes live.
  wait_for 30 'login: signed in with the QR code' "$system/root/VeskLive.log"
  echo "signed in through the simulator with the QR code"
  DISPLAY=$display xdotool key F9
  wait_for 30 'broadcast: live' "$system/root/VeskLive.log"
  wait_for 10 '^live: watch with ffplay ' "$work/simulator.log"
  address=$(sed -n 's/^live: watch with ffplay //p' "$work/simulator.log" | tail -n 1)
  "${in_network[@]}" ffprobe -v error -rw_timeout 15000000 -show_entries stream=codec_name,width,height,avg_frame_rate,sample_rate,channels \
    -of compact=nokey=0 "$address" > "$work/probe.txt" || { echo "FAILED: ffprobe could not read $address" >&2; exit 1; }
  echo "live at the local RTMP server, as ffprobe reads it:"
  cat "$work/probe.txt"
  grep -q 'codec_name=h264' "$work/probe.txt" && grep -q 'codec_name=aac' "$work/probe.txt" ||
    { echo "FAILED: the stream is not H.264 with AAC" >&2; exit 1; }
fi
kill -TERM "$program" # ip, chroot and env hand their process over to the program
code=0
wait "$program" || code=$?
program=
echo "ended by SIGTERM with code $code"
[ "$code" -eq 0 ] && [ "$(stat -c %a "$user_data")" = 700 ]
