#!/usr/bin/env bash
# The Debian packages each command needs, by purpose, and their installation.
#
#   tools/install-deps.sh [PURPOSE]        installs what is missing (with sudo
#                                          when not root); quiet when all is there
#   tools/install-deps.sh --list PURPOSE   prints the packages, one a line
#
# Purposes: run (build and start the program), windows (the Windows
# executable), package (the Debian package of `make deb`: run + package),
# web (the page: the compiler to WebAssembly, the browser its tests drive,
# and FreeType's source), test (everything `make test` builds and starts:
# run + test + windows + wine + package + source + develop + web), develop
# (test: the formatter is among it), measure (the measuring scripts: test + measure).
set -euo pipefail

# Building and running the program.
run=(
  build-essential cmake pkg-config
  libsdl2-dev libx11-dev libxext-dev libfreetype-dev libfontconfig-dev
  libwebp-dev libgif-dev libpng-dev  # the recorder's image writers
  libxrandr-dev libglib2.0-dev libwayland-dev  # the primary monitor; the desktop portal (GDBus); wl_shm
  libwayland-bin wayland-protocols  # the compositor's scaling (wp_viewporter, through wayland-scanner)
  libdecor-0-plugin-1-cairo  # window frames where the compositor draws none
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
  # a Wayland session: the compositor, its desktop and screenshots, the
  # session bus, PipeWire and the desktop portal with its wlroots backend
  sway swaybg xwayland grim dbus-daemon libglib2.0-bin pipewire-bin
  xdg-desktop-portal xdg-desktop-portal-wlr
  libwayland-bin libxkbcommon-dev  # the tests' virtual keyboard and pointer (wayland-scanner)
  # GNOME Shell's and KDE Plasma's sessions: the compositors, their portals
  # (KDE's loads its QML dialog even when it asks nothing), KWin's fake
  # input protocol, its service cache, and GLib's introspection for the
  # tests' D-Bus helper
  gnome-shell mutter xdg-desktop-portal-gnome
  kwin-wayland xdg-desktop-portal-kde qtwayland5 plasma-workspace libkf5service-bin plasma-wayland-protocols
  qml-module-qtquick-layouts qml-module-qtquick-controls2 qml-module-org-kde-kirigami2
  qml-module-qtquick-window2 qml-module-qtquick2
  python3-gi gir1.2-glib-2.0
  weston  # a compositor that draws no window frames, nested in sway
)
# The Debian package: dpkg-buildpackage, debhelper's dh, and its checker.
package=(dpkg-dev debhelper lintian)
# The source tree's tests: the files git tracks against the source package.
source=(git)
# What contributors format the code with (.clang-format); make check checks it.
develop=(clang-format-14)
# The native Windows build.
windows=(g++-mingw-w64-x86-64)
# Its tests under Wine (which switches screen modes through libxrandr2, above).
wine=(wine wine64)
# The page (`make web`): Debian's emscripten, fontTools (the fonts cut down)
# and brotli (the site's compressed copies), and the three browsers its tests
# drive (WebKit's MiniBrowser is libwebkit2gtk's, under its driver). FreeType
# for the page is built from Debian's own source package (fetch_freetype,
# below): the compiler's ports would fetch it from the network at build time.
web=(emscripten python3-fonttools python3-brotli chromium firefox-esr webkit2gtk-driver libwebkit2gtk-4.1-0
  dpkg-dev)
# The measuring scripts (tools/measure-cpu, tools/record-bench.sh), beside the
# test session's tools: the reference hack, the pass counter, the X server's
# record of the frames (libXtst) and the timer.
measure=(xscreensaver xscreensaver-data-extra strace libxtst6 time)

[ "${1:-}" = --list ] && purpose=${2:-test} || purpose=${1:-test}
case "$purpose" in
  run) packages=("${run[@]}") ;;
  windows) packages=("${run[@]}" "${windows[@]}") ;;
  package) packages=("${run[@]}" "${package[@]}") ;;
  web) packages=("${run[@]}" "${web[@]}") ;;
  test) packages=("${run[@]}" "${test[@]}" "${windows[@]}" "${wine[@]}" "${package[@]}" "${source[@]}" "${develop[@]}" "${web[@]}") ;;
  develop) packages=("${run[@]}" "${test[@]}" "${windows[@]}" "${wine[@]}" "${package[@]}" "${source[@]}" "${develop[@]}" "${web[@]}") ;;
  measure) packages=("${run[@]}" "${test[@]}" "${web[@]}" "${measure[@]}") ;;
  *) echo "install-deps.sh: unknown purpose '$purpose' (run, windows, package, web, test, develop, measure)" >&2; exit 2 ;;
esac
if [ "${1:-}" = --list ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi

# FreeType's source for the page, unpacked into build/deps/freetype once:
# Debian's source package of the version the system has, through a private
# apt list that adds deb-src lines for the machine's own apt sources (the
# system's lists and settings stay as they are).
fetch_freetype() {
  local dest
  dest="$(cd "$(dirname "$0")/.." && pwd)/build/deps/freetype"
  [ -f "$dest/CMakeLists.txt" ] && return 0
  echo "Fetching FreeType's Debian source package into $dest"
  local apt work
  apt=$(mktemp -d)
  work=$(mktemp -d)
  chmod 755 "$apt" "$work"  # apt's download user writes there
  mkdir -p "$apt/sources.list.d" "$apt/lists/partial" "$apt/cache/archives/partial"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] && sed 's/^Types:.*/Types: deb-src/' "$f" >"$apt/sources.list.d/$(basename "$f")"
  done
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] && sed -n 's/^deb /deb-src /p' "$f" >>"$apt/sources.list.d/src.list"
  done
  local opts=(-o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$apt/sources.list.d"
              -o "Dir::State::Lists=$apt/lists" -o "Dir::Cache=$apt/cache" -o APT::Sandbox::User=root -qq)
  # A third-party source without deb-src lines fails here; the others serve.
  apt-get "${opts[@]}" update >/dev/null ||
    echo "install-deps.sh: some deb-src lists could not be read; trying with the others" >&2
  # apt checks the files against the signed Sources index; --no-check skips
  # only the uploader's own signature on the .dsc, whose keyring is not here.
  (cd "$work" && apt-get "${opts[@]}" source --download-only freetype >/dev/null &&
     dpkg-source --no-check -x freetype_*.dsc src >/dev/null)
  rm -rf "$dest"
  mkdir -p "$(dirname "$dest")"
  mv "$work/src" "$dest"
  rm -rf "$apt" "$work"
}

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -ne 0 ]; then
echo "Installing ${#missing[@]} Debian packages: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
case "$purpose" in web | test | measure) fetch_freetype ;; esac
