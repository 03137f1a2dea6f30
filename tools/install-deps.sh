#!/usr/bin/env bash
# Installs the Debian packages that building and running (`run`) or also
# testing (`test`, the default) need, if any is missing, with sudo when not
# root. Quiet when everything is there.
set -euo pipefail
packages=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev
  fonts-liberation fonts-dejavu-core
  binutils-mingw-w64-x86-64
  libgtest-dev libgmock-dev libbenchmark-dev
)
if [ "${1:-test}" = test ]; then
  packages+=(clang-14 libclang-rt-14-dev xvfb xdotool openbox imagemagick x11-utils x11-apps python3)
  # tools/measure-cpu: the reference hack and the frame counter
  packages+=(xscreensaver-data-extra strace)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
