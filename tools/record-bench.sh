#!/usr/bin/env bash
# How fast zenthor-record is: a 10-second recording at 25 fps of all six
# effects together (the help dialog closed, key 1, right clicks on the other
# five buttons), five times on each set of cores (one, four, all of them:
# the recorder encodes on a thread a core it may use); the median wall time,
# the same as a ratio to a reference measured in the same run (memcpy of
# 4 GiB on core 0, tools/memcpy-ref.c compiled on the fly with cc, the copy
# alone timed), and whether every run gave the same bytes.
# Usage: tools/record-bench.sh [RECORDER] [FORMAT]   (FORMAT: webp, gif)
#        CORE_SETS="0 0-3" tools/record-bench.sh     (taskset lists; default: 0, 0-3, all)
set -euo pipefail
cd "$(dirname "$0")/.."
recorder=${1:-build/record/zenthor-record}
format=${2:-webp}
last=$(($(nproc) - 1))
sets=${CORE_SETS:-"0 0-$((last < 3 ? last : 3)) 0-$last"}
script="0.2 Return; 0.3 key 1; 0.4 rclick 40,101; 0.5 rclick 40,149; 0.6 rclick 40,195; 0.7 rclick 40,242; 0.8 rclick 40,289"
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT

seconds() { /usr/bin/time -f %e "$@" 2>&1 >/dev/null | tail -1; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
cc -O2 -o "$dir/memcpy-ref" tools/memcpy-ref.c
reference() { taskset -c 0 "$dir/memcpy-ref" 1024 4 | cut -d' ' -f1; }

declare -A runs
refs=()
for i in 1 2 3 4 5; do
  refs+=("$(reference)")
  for set in $sets; do
    runs[$set]+="$(seconds taskset -c "$set" "$recorder" --input "$script" --seconds 10 --fps 25 "$dir/run-$set-$i.$format") "
  done
done
ref=$(printf '%s\n' "${refs[@]}" | median)
echo "reference (memcpy of 4 GiB, core 0): ${ref} s (runs: ${refs[*]})"
first=""
same=yes
for set in $sets; do
  run=$(printf '%s\n' ${runs[$set]} | median)
  cores=$(taskset -c "$set" nproc)
  echo "recording (10 s, 25 fps, all six, $format) on $cores core(s) ($set): ${run} s wall," \
       "ratio $(awk -v a="$run" -v b="$ref" 'BEGIN {printf "%.2f", a / b}') (runs: ${runs[$set]% })"
  for i in 1 2 3 4 5; do
    f="$dir/run-$set-$i.$format"
    [ -z "$first" ] && first=$f
    cmp -s "$first" "$f" || same=no
  done
done
echo "file: $(stat -c %s "$first") bytes; identical across runs and core counts: $same"
