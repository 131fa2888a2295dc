#!/usr/bin/env bash
# Builds everything and runs every test (C++ and Python) with ctest; then
# builds again under ThreadSanitizer and AddressSanitizer and reruns the tests
# labelled "tsan" and "asan" there.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/build.sh
(cd build && ctest --output-on-failure --parallel "$jobs")

run_sanitized() { # sanitizer label
  local dir=build-$2
  BUILD_DIR=$dir scripts/build.sh -DTAMSEL_SANITIZE="$1" -DTAMSEL_BUILD_PYTHON=OFF
  (cd "$dir" && ctest --output-on-failure --parallel "$jobs" -L "^$2\$" --no-tests=ignore)
}
if [ "${TAMSEL_SKIP_SANITIZERS:-0}" != 1 ]; then
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
  export ASAN_OPTIONS="detect_leaks=1"
  run_sanitized thread tsan
  run_sanitized address asan
fi
