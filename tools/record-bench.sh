#!/usr/bin/env bash
# How fast zenthor-record is: a 10-second recording at 25 fps of all six
# effects together (the help dialog closed, key 1, right clicks on the other
# five buttons), on one core, five times; the median wall time, the same as a
# ratio to a reference measured in the same run (copying 4 GiB of memory on
# the same core), and whether every run gave the same bytes.
# Usage: tools/record-bench.sh [RECORDER] [FORMAT]   (FORMAT: webp, gif)
set -euo pipefail
cd "$(dirname "$0")/.."
recorder=${1:-build/record/zenthor-record}
format=${2:-webp}
core=${CORE:-0}
script="0.2 Return; 0.3 key 1; 0.4 rclick 40,101; 0.5 rclick 40,149; 0.6 rclick 40,195; 0.7 rclick 40,242; 0.8 rclick 40,289"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

runs=() refs=()
for i in 1 2 3 4 5; do
  runs+=("$(seconds taskset -c "$core" "$recorder" --input "$script" --seconds 10 --fps 25 "$dir/run$i.$format")")
  refs+=("$(seconds taskset -c "$core" python3 -c 'b = bytes(1 << 30)
for _ in range(4): bytearray(b)')")
done
same=yes
for i in 2 3 4 5; do cmp -s "$dir/run1.$format" "$dir/run$i.$format" || same=no; done
run=$(printf '%s\n' "${runs[@]}" | median)
ref=$(printf '%s\n' "${refs[@]}" | median)
echo "recording (10 s, 25 fps, all six, $format, core $core): ${run} s wall (runs: ${runs[*]})"
echo "reference (4 GiB memory copy, same core): ${ref} s; ratio $(awk -v a="$run" -v b="$ref" 'BEGIN {printf "%.2f", a / b}')"
echo "file: $(stat -c %s "$dir/run1.$format") bytes; identical across runs: $same"
