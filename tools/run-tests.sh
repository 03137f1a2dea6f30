#!/usr/bin/env bash
# The whole test suite: the layout of the C++ files (.clang-format); unit,
# integration and system tests on a normal build (warnings are errors);
# unit and integration tests again under ASan+UBSan (leaks included) and under
# TSan; short libFuzzer runs over the resource parsers, the recorder's script
# and its PNG reader, and the portal's PNG reader.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)
ctest_jobs=$(( jobs > 1 ? jobs : 1 ))

configure() {  # dir, extra flags...
  local dir=$1; shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" >/dev/null
}

# Every program the suites start comes with a package that install-deps.sh installs.
tools/check-tools.py

echo "== format"
tools/check-format.sh

echo "== build"
configure build
echo "== unit, integration and system tests"
(cd build && ctest --output-on-failure -j "$ctest_jobs" -LE 'fuzz|format')

echo "== AddressSanitizer + UndefinedBehaviorSanitizer"
configure build-asan -DZENTHOR_SANITIZE=address,undefined -DZENTHOR_SYSTEM_TESTS=OFF -DZENTHOR_BENCH=OFF
(cd build-asan && ASAN_OPTIONS=detect_leaks=1 ctest --output-on-failure -j "$ctest_jobs" -L 'unit|integration')

echo "== ThreadSanitizer"
configure build-tsan -DZENTHOR_SANITIZE=thread -DZENTHOR_SYSTEM_TESTS=OFF -DZENTHOR_BENCH=OFF
(cd build-tsan && TSAN_OPTIONS=halt_on_error=1 ctest --output-on-failure -j "$ctest_jobs" -L 'unit|integration')

echo "== fuzz (resource parsers, the recorder's script and PNG reader, the portal's PNG reader)"
configure build-fuzz -DCMAKE_CXX_COMPILER=clang++-14 -DZENTHOR_FUZZ=ON -DZENTHOR_SANITIZE=address,undefined \
  -DZENTHOR_SYSTEM_TESTS=OFF -DZENTHOR_BENCH=OFF
(cd build-fuzz && ctest --output-on-failure -L fuzz)
