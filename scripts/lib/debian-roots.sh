# Sourced by the scripts that make Debian roots: where this machine's apt sources find Debian, and
# the mounts and the clean environment a root is used with.
# debian_archive SUITE prints the first address the machine's apt sources give for SUITE (one-line
# and deb822 lists alike), security archives left out unless SUITE is one. The machine's own release
# names the archive for the others too: the same address serves every release.
debian_archive() {
  local suite=$1
  {
    sed -n "s/^[[:space:]]*deb[[:space:]]\+\(\[[^]]*\][[:space:]]\+\)\?\([^[:space:]]\+\)[[:space:]]\+$suite[[:space:]].*/\2/p" \
      /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2> /dev/null
    awk -v suite="$suite" '
      /^Types:/ { binary = (" " $0 " ") ~ / deb / }
      /^URIs:/ { uri = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == suite) listed = 1 }
      /^[[:space:]]*$/ { if (binary && listed && uri != "") print uri; binary = listed = 0; uri = "" }
      END { if (binary && listed && uri != "") print uri }' /etc/apt/sources.list.d/*.sources 2> /dev/null
  } | { if [[ $suite == *-security ]]; then cat; else grep -v security; fi; } | head -n 1
}

# The machine's own release and its archive's address.
machine_release() {
  (. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
}

# mount_root SYSTEM SOURCE: makes the root a mount of its own, as on a machine (the tests' private
# mount namespaces need one), binds proc, sys and dev into it and SOURCE read-only at /mnt/source,
# and gives it this machine's resolver. unmount_root takes it all down again (an EXIT trap's work).
root_mounts=()
mount_root() {
  local system=$1 source=$2 folder
  mount --bind "$system" "$system"
  root_mounts+=("$system")
  for folder in proc sys dev dev/pts dev/shm; do
    mkdir -p "$system/$folder"
    mount --bind "/$folder" "$system/$folder"
    root_mounts+=("$system/$folder")
  done
  mkdir -p "$system/mnt/source"
  mount --bind -o ro "$source" "$system/mnt/source"
  root_mounts+=("$system/mnt/source")
  cp /etc/resolv.conf "$system/etc/resolv.conf"
}
unmount_root() {
  local i
  for ((i = ${#root_mounts[@]} - 1; i >= 0; i--)); do umount -l "${root_mounts[i]}" 2> /dev/null || true; done
  root_mounts=()
}

# in_root SYSTEM COMMAND...: COMMAND in the root as root, with PATH, HOME and TERM only.
in_root() {
  local system=$1
  shift
  chroot "$system" env -i PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin HOME=/root TERM=dumb "$@"
}

# make_root FOLDER RELEASE MIRROR: a minimal RELEASE (debootstrap with git and ca-certificates)
# in FOLDER with its apt sources on MIRROR, unless FOLDER already holds one.
make_root() {
  local folder=$1 release=$2 mirror=$3
  [ -x "$folder/usr/bin/apt-get" ] && return 0
  command -v debootstrap > /dev/null || apt-get install -y -q debootstrap > /dev/null
  rm -rf "$folder.new"
  debootstrap --include=git,ca-certificates "$release" "$folder.new" "$mirror" > /dev/null
  printf 'deb %s %s main\ndeb %s %s-updates main\n' "$mirror" "$release" "$mirror" "$release" \
    > "$folder.new/etc/apt/sources.list"
  mv "$folder.new" "$folder"
}

# refuse_if_mounted FOLDER: fails when something is still mounted under FOLDER (another run, or one
# that was killed), so that nothing mounted is ever removed or mounted twice.
refuse_if_mounted() {
  if mount | grep -q " on $1/"; then
    echo "something is still mounted under $1 (another run?); not touching it" >&2
    return 1
  fi
}
