# Sourced by the build scripts: Debian's build flags with all hardening on (fortified functions,
# stack protector, read-only relocations bound at start, position-independent executables), in the
# variables CMake reads at configure time. CMake does not read CPPFLAGS, so they go into the
# compilers' flags.
# shellcheck shell=bash
if command -v dpkg-buildflags > /dev/null; then
  eval "$(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --export=sh)"
  export CFLAGS="$CPPFLAGS $CFLAGS" CXXFLAGS="$CPPFLAGS $CXXFLAGS"
fi
