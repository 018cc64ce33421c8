#!/usr/bin/env bash
# Runs the README's `scripts/test.sh` as a newcomer would: on a fresh Debian (debootstrap with git
# and ca-certificates only), from a plain clone of this repository's committed HEAD, as root with a
# clean environment (PATH, HOME and TERM; no LANG). The suite itself runs without the network. Prints how many packages the set-up installed,
# whether it left nginx and the sound servers' user units as they were, the suite's result and its
# time. Needs root (debootstrap, chroot, mounts) and Debian's archive through the mirrors (or proxy)
# of this machine's own apt sources; so it is not part of the suite.
#   sudo scripts/try-fresh-debian.sh [--release bookworm|trixie] [--run] [folder]
# --run tries scripts/run.sh instead (headless: the window, the sign-in and the ffplay line).
# The fresh system is made once in <folder>.pristine (default /var/tmp/vesklive-fresh-<release>)
# and copied anew for every run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
release=bookworm
command=test
while [ $# -gt 0 ]; do
  case "$1" in
  --release) release=$2; shift 2 ;;
  --run) command=run; shift ;;
  *) break ;;
  esac
done
system=${1:-/var/tmp/vesklive-fresh-$release}
pristine=$system.pristine

. "$root/scripts/lib/debian-roots.sh"
mirror=$(debian_archive "$(machine_release)")
[ -n "$mirror" ] || { echo "no apt source for Debian on this machine" >&2; exit 1; }

make_root "$pristine" "$release" "$mirror"
refuse_if_mounted "$system"
rm -rf "$system"
cp -a "$pristine" "$system"
trap unmount_root EXIT
mount_root "$system" "$root"

units() {
  in_root "$system" bash -c 'for unit in nginx.service; do echo "$unit: $(systemctl is-enabled $unit 2>&1 | head -n 1)"; done
    for unit in pulseaudio.service pulseaudio.socket pipewire.service pipewire.socket pipewire-pulse.socket wireplumber.service; do
      echo "user $unit: $(systemctl --global is-enabled $unit 2>&1 | head -n 1)"; done'
}
echo "a fresh Debian $(cat "$system/etc/debian_version") ($release); $(in_root "$system" dpkg-query -W | wc -l) packages"
units > "$system/root/units-before"
in_root "$system" git clone -q /mnt/source /root/vesklive
start=$SECONDS
status=0
if [ "$command" = test ]; then
  # The set-up needs Debian's archive: the README's command installs, builds and runs the suite; its
  # second run here finds everything installed and runs in a network namespace of its own (only
  # loopback), so the suite shows that it passes offline and never meets this machine's ports.
  {
    in_root "$system" bash -c 'cd /root/vesklive && VESK_BUILD_ONLY=1 scripts/test.sh && scripts/build-portal-wlr.sh > /dev/null' &&
      in_root "$system" unshare --net bash -c 'ip link set lo up && cd /root/vesklive && scripts/test.sh'
  } > "$system/root/test.log" 2>&1 || status=$?
else
  # Headless: run.sh starts its own display and confirms the login by itself.
  # Ended as by Ctrl+C (an asynchronous command ignores SIGINT, so with SIGTERM, which run.sh
  # takes the same way).
  in_root "$system" bash -c 'cd /root/vesklive && (scripts/run.sh & pid=$!; for _ in $(seq 900); do
      grep -q "screenshots:" /root/run.log 2> /dev/null && break; sleep 1; done; kill -TERM $pid; wait $pid)' \
    > "$system/root/run.log" 2>&1 || status=$?
  grep -c "signed in with the QR code" "$system/root/vesklive/build/run/VeskLive.log" > /dev/null &&
    echo "run.sh: the QR login went through" || status=1
fi
seconds=$((SECONDS - start))
units > "$system/root/units-after"
echo "set-up installed $(($(in_root "$system" dpkg-query -W | wc -l))) packages in all"
echo "services before and after:"
paste -d '|' "$system/root/units-before" "$system/root/units-after"
if [ "$command" = test ]; then
  tail -n 25 "$system/root/test.log"
  echo "scripts/test.sh: exit $status after $seconds s (log: $system/root/test.log)"
else
  cat "$system/root/run.log"
  echo "scripts/run.sh: exit $status after $seconds s"
fi
if grep ': enabled$' "$system/root/units-after" | grep -vxFf "$system/root/units-before"; then
  echo "FAILED: the set-up enabled these services"
  exit 1
fi
exit "$status"
