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

. "$root/scripts/lib/debian-archive.sh"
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
cleanup() {
  [ -n "$program" ] && kill -KILL "$program" 2> /dev/null
  kill "$xvfb" 2> /dev/null || true
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount -l "${mounts[i]}" || true; done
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

chroot --userspec=streamer:streamer "$system" env -i HOME=/home/streamer PATH=/usr/bin:/bin LANG=C.UTF-8 \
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
kill -TERM "$program" # chroot and env hand their process over to the program
code=0
wait "$program" || code=$?
program=
echo "ended by SIGTERM with code $code"
[ "$code" -eq 0 ] && [ "$(stat -c %a "$user_data")" = 700 ]
