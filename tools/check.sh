#!/usr/bin/env bash
# make check: the build, then the unit and integration tests and the format
# check. One line when they pass; otherwise the output of the tests that
# failed and ctest's summary, without the lines of those that passed.
#
#   tools/check.sh DIR        (JOBS from the environment)
set -euo pipefail
cd "$(dirname "$0")/.."
dir=$1
tools/build.sh "$dir"
log=$(mktemp)
trap 'rm -f "$log"' EXIT
if (cd "$dir" && ctest -L 'unit|integration|format' -j "${JOBS:-$(nproc)}" --output-on-failure) >"$log" 2>&1; then
  grep 'tests passed' "$log"
  exit 0
fi
# A result line opens a test's block: kept when it did not pass, with the
# output that follows it; from the summary on, everything.
awk '
  /tests passed, .* failed out of/ { summary = 1 }
  summary { print; next }
  /^ *Start +[0-9]+: / { next }
  /^ *[0-9]+\/[0-9]+ Test +#[0-9]+: / { keep = ($0 !~ / Passed +[0-9.]+ sec$/) }
  keep
' "$log"
exit 1
