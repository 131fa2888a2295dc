#!/usr/bin/env bash
# Builds everything and runs every test (C++ and Python) with ctest. Tests
# labelled "tsan" or "asan" also run in a second build under ThreadSanitizer or
# AddressSanitizer (set TAMSEL_SKIP_SANITIZERS=1 to skip those builds;
# DROP_SANITIZER_BUILDS=1 deletes each once its tests passed).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=$(nproc)

scripts/build.sh

run_sanitized() { # sanitizer label
  local count
  count=$(cd build && ctest -N -L "^$2\$" | sed -n 's/^Total Tests: //p')
  [ "${count:-0}" -gt 0 ] || return 0
  BUILD_DIR=build-$2 DEBUG_INFO=-g1 scripts/build.sh -DTAMSEL_SANITIZE="$1" -DTAMSEL_BUILD_PYTHON=OFF
  (cd "build-$2" && ctest --output-on-failure --parallel "$jobs" -L "^$2\$")
  # A small disk holds one sanitizer build at a time.
  if [ "${DROP_SANITIZER_BUILDS:-0}" = 1 ]; then rm -rf "build-$2"; fi
}
if [ "${TAMSEL_SKIP_SANITIZERS:-0}" != 1 ]; then
  export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
  export ASAN_OPTIONS="detect_leaks=1"
  run_sanitized thread tsan
  run_sanitized address asan
fi

# The whole suite last, so its summary closes the output.
(cd build && ctest --output-on-failure --parallel "$jobs")
