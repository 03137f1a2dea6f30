#!/usr/bin/env bash
# The Debian packages each command needs, by purpose, and their installation.
#
#   tools/install-deps.sh [PURPOSE]        installs what is missing (with sudo
#                                          when not root); quiet when all is there
#   tools/install-deps.sh --list PURPOSE   prints the packages, one a line
#
# Purposes: run (build and start the program), windows (the Windows
# executable), package (the Debian package of `make deb`: run + package),
# test (everything `make test` builds and starts: run + test + windows + wine
# + package), develop (test + the formatter), measure (the measuring scripts:
# test + measure).
set -euo pipefail

# Building and running the program.
run=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev
  libwebp-dev libgif-dev libpng-dev  # the recorder's image writers
  fonts-liberation fonts-dejavu-core
  binutils-mingw-w64-x86-64
)
# The suites: gtest and benchmarks, the sanitizer and fuzz compilers, and the
# tools the system and install tests start (tests/tools.txt lists them).
test=(
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev
  xvfb openbox xdotool imagemagick x11-utils x11-apps x11-xserver-utils libxrandr2 python3
  desktop-file-utils appstream groff-base librsvg2-bin
)
# The Debian package: dpkg-buildpackage, debhelper's dh, and its checker.
package=(dpkg-dev debhelper lintian)
# What contributors format the code with (.clang-format).
develop=(clang-format-14)
# The native Windows build.
windows=(g++-mingw-w64-x86-64)
# Its tests under Wine (which switches screen modes through libxrandr2, above).
wine=(wine wine64)
# The measuring scripts (tools/measure-cpu, tools/record-bench.sh), beside the
# test session's tools: the reference hack, the pass counter, the X server's
# record of the frames (libXtst) and the timer.
measure=(xscreensaver xscreensaver-data-extra strace libxtst6 time)

[ "${1:-}" = --list ] && purpose=${2:-test} || purpose=${1:-test}
case "$purpose" in
  run) packages=("${run[@]}") ;;
  windows) packages=("${run[@]}" "${windows[@]}") ;;
  package) packages=("${run[@]}" "${package[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}" "${windows[@]}" "${wine[@]}" "${package[@]}") ;;
  develop) packages=("${run[@]}" "${test[@]}" "${windows[@]}" "${wine[@]}" "${package[@]}" "${develop[@]}") ;;
  measure) packages=("${run[@]}" "${test[@]}" "${measure[@]}") ;;
  *) echo "install-deps.sh: unknown purpose '$purpose' (run, windows, package, test, develop, measure)" >&2; exit 2 ;;
esac
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
