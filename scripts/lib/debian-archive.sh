# Sourced by the scripts that make Debian roots: where this machine's apt sources find Debian.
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
