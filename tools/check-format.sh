#!/usr/bin/env bash
# Fails, naming each place, when a C++ file of the tree is not laid out as
# .clang-format says (what `clang-format-14 -i` would change). The files are
# git's where the tree is a checkout, else every .cpp and .h outside build trees.
set -euo pipefail
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format-14 --dry-run -Werror
else
  find . \( -path './build*' -o -path './obj-*' -o -path './debian' \) -prune -o \
    \( -name '*.cpp' -o -name '*.h' \) -print0 | xargs -0 clang-format-14 --dry-run -Werror
fi
