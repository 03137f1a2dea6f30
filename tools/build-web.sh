#!/usr/bin/env bash
# Builds the page into DIR (DIR/site): the program compiled to WebAssembly
# by Debian's emscripten, with FreeType from build/deps/freetype
# (tools/install-deps.sh web fetches it). Quiet unless it fails.
#
#   tools/build-web.sh DIR        (JOBS from the environment)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
export NODE_PATH=/usr/share/nodejs
if [ ! -f "$dir/CMakeCache.txt" ]; then
  echo "Building the page in $dir/ for the first time"
  cmake -S . -B "$dir" --toolchain tools/emscripten.cmake -DCMAKE_BUILD_TYPE=Release >"$log" 2>&1 ||
    { cat "$log" >&2; exit 1; }
fi
env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS cmake --build "$dir" -j "${JOBS:-$(nproc)}" >"$log" 2>&1 ||
  { cat "$log" >&2; exit 1; }
grep -i 'warning' "$log" >&2 || true
