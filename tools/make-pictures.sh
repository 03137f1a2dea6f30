#!/usr/bin/env bash
# The README's pictures, recorded by zenthor-record on its built-in desktop:
# the start with its help dialog, then each effect for a few seconds. The
# same build gives the same files. Usage: tools/make-pictures.sh [RECORDER]
set -euo pipefail
cd "$(dirname "$0")/.."
recorder=${1:-build/record/zenthor-record}
out=docs/pictures
mkdir -p "$out"

shot() {  # name, then the recorder's options
  local name=$1; shift
  rm -f "$out/$name"
  "$recorder" --compact "$@" "$out/$name"
  printf '%-16s %8d bytes\n' "$name" "$(stat -c %s "$out/$name")"
}

# The help dialog opens by itself; Return closes it. Each effect's key comes
# right after, and its recording begins once the effect runs.
shot start.webp     --input "2.5 Return" --seconds 4
shot stress.webp    --input "0.1 Return; 0.2 key 1" --from 0.3 --seconds 2
shot blur.webp      --input "0.1 Return; 0.2 key 2" --from 0.3 --seconds 3
shot water.webp     --input "0.1 Return; 0.2 key 3" --from 0.3 --seconds 4
shot worm.webp      --input "0.1 Return; 0.2 key 4" --from 0.3 --seconds 6
shot split.webp     --input "0.1 Return; 0.2 key 5" --from 0.3 --seconds 4
shot bluedeath.webp --input "0.1 Return; 1.5 key 6" --from 0.3 --seconds 3
