#!/usr/bin/env bash
# Builds the Debian package the Debian way (dpkg-buildpackage with debhelper,
# debian/) in a copy of the source in a temporary folder, so the checkout
# stays clean, and copies zenthor_VERSION_ARCH.deb into OUTDIR (default: the
# checkout). Quiet but for the package's path; the whole log when it fails.
#
#   tools/make-deb.sh [OUTDIR]        (JOBS from the environment)
set -euo pipefail
out=$(realpath -m "${1:-.}")
cd "$(dirname "$0")/.."
version=$(sed -n 's/^#define ZENTHOR_VERSION *\([0-9]*\) *, *\([0-9]*\) *, *\([0-9]*\) *, *\([0-9]*\) *$/\1.\2.\3.\4/p' res/version.h)
changelog=$(dpkg-parsechangelog -S Version)
if [ "$version" != "$changelog" ]; then
  echo "make-deb.sh: debian/changelog is at $changelog, res/version.h at $version" >&2
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
src=$work/zenthor-$version
mkdir "$src"
# The sources, without build trees, git's folder or packages made before.
tar -C . --exclude-vcs --exclude='./build*' --exclude='./obj-*' --exclude='./zenthor_*' -cf - . | tar -C "$src" -xf -
if ! (cd "$src" && env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS \
      DEB_BUILD_OPTIONS="parallel=${JOBS:-$(nproc)} ${DEB_BUILD_OPTIONS:-}" \
      dpkg-buildpackage -b -us -uc) >"$work/build.log" 2>&1; then
  cat "$work/build.log" >&2
  exit 1
fi
deb=zenthor_${version}_$(dpkg-architecture -qDEB_HOST_ARCH 2>/dev/null).deb
mkdir -p "$out"
cp "$work/$deb" "$out/"
echo "$out/$deb"
