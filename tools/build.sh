#!/usr/bin/env bash
# Builds with CMake, quietly: nothing on an up-to-date tree, one line when
# there is work to do, warnings as they come, the whole log when it fails.
#
#   tools/build.sh DIR [TARGET...]      (CMAKE_FLAGS and JOBS from the environment)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1; shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
said=""
announce() {
  [ -n "$said" ] && return
  said=1
  if [ -n "$first" ]; then echo "Building Zenthor in $dir/ for the first time"
  else echo "Building Zenthor in $dir/"; fi
}
targets=()
for t in "$@"; do targets+=(--target "$t"); done

first=""
[ -f "$dir/CMakeCache.txt" ] || first=1
if [ -n "$first" ] || [ -n "${CMAKE_FLAGS:-}" ]; then
  [ -n "$first" ] && announce
  # shellcheck disable=SC2086  # CMAKE_FLAGS is a list of words
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${CMAKE_FLAGS:-} >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
fi

# What an up-to-date tree prints: a "Built target" line for each target.
set +e
env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS cmake --build "$dir" -j "${JOBS:-$(nproc)}" "${targets[@]}" 2>&1 | while IFS= read -r line; do
  printf '%s\n' "$line" >>"$log"
  case "$line" in
    *"Built target "* | *"ing directory '"* | "") ;;
    *warning:*) announce; printf '%s\n' "$line" >&2 ;;
    *) announce ;;
  esac
done
status=${PIPESTATUS[0]}
set -e
if [ "$status" -ne 0 ]; then
  cat "$log" >&2
  exit "$status"
fi
